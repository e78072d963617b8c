#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "oxel/StringBuffer.h"

class Light_Mutex;

// An open file of the run-time layer.
struct OpenFileEntry {
  int fd = -1;
  Oxel::StringBuffer path;    // copy of the name that opened it, in its own encoding
  bool asyncAllowed = false;  // only scratch files take asynchronous requests
};

// The open files by id: a doubly linked list of active nodes, most recently
// added first, and a list of spare nodes, most recently freed first. A node
// keeps its id for its whole life, so the id of a closed file is given again
// to the next file that takes its node. The first id is 1. Every operation
// takes the list's lock, which is made on first use.
class OpenFileList {
 public:
  OpenFileList();
  ~OpenFileList();  // deletes the nodes, their entries and the lock
  OpenFileList(const OpenFileList&) = delete;
  OpenFileList& operator=(const OpenFileList&) = delete;

  // Takes ownership of the entry and answers its id; -1 (entry deleted) when
  // no node can be had.
  int add(OpenFileEntry* entry);
  // The descriptor and async flag of an open id; false for an unknown id.
  bool find(int id, int& fd, bool& asyncAllowed);
  // Unlinks the id's node (kept as a spare) and hands back its entry; null for
  // an unknown id.
  OpenFileEntry* remove(int id);
  // Hands back every entry still open and deletes all nodes.
  std::vector<OpenFileEntry*> clear();

  int getActiveCount();
  int getFreeCount();

 private:
  struct Node {
    OpenFileEntry* entry = nullptr;
    std::int32_t id = 0;
    Node* next = nullptr;
    Node* prev = nullptr;
  };

  Light_Mutex& lock();
  Node* findNode(int id) const;

  Node* activeHead_ = nullptr;
  Node* freeHead_ = nullptr;
  std::int32_t activeCount_ = 0;
  std::int32_t freeCount_ = 0;
  std::int32_t limit_ = 0x7FFFFFFF;
  std::int32_t lastId_ = 0;
  std::atomic<Light_Mutex*> lock_{nullptr};
};
