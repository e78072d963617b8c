/*
 * Keeps open files under small integer ids by moving nodes between an active and a spare list.
 * Adding takes a spare node before making a new one, and removing puts the node back, so memory
 * follows the largest number of files open at once. Entries belong to the list from add until
 * remove or clear hands them to the caller, who must then delete them.
 */
#include "runtime/OpenFileList.h"

#include <mutex>
#include <new>

#include "runtime/Light_Mutex.h"

OpenFileList::OpenFileList() = default;

// The lock goes last because clear() still takes it, and makes it if no earlier call did.
OpenFileList::~OpenFileList() {
  for (OpenFileEntry* entry : clear()) delete entry;
  delete lock_.load();
}

Light_Mutex& OpenFileList::lock() {
  Light_Mutex* current = lock_.load(std::memory_order_acquire);
  if (current) return *current;
  auto* made = new Light_Mutex();
  // Two threads arriving at once end with one lock: the loser deletes its own.
  if (lock_.compare_exchange_strong(current, made, std::memory_order_acq_rel)) return *made;
  delete made;
  return *current;
}

OpenFileList::Node* OpenFileList::findNode(int id) const {
  for (Node* n = activeHead_; n; n = n->next)
    if (n->id == id) return n;
  return nullptr;
}

int OpenFileList::add(OpenFileEntry* entry) {
  std::lock_guard<Light_Mutex> held(lock());
  Node* node = freeHead_;
  if (node) {
    freeHead_ = node->next;
    --freeCount_;
  } else {
    // A new id is used up only once its node exists. With ids 1 to 3 given and 2 removed, the next
    // add answers 2 and the one after it 4.
    if (lastId_ == limit_ || !(node = new (std::nothrow) Node())) {
      delete entry;
      return -1;
    }
    node->id = ++lastId_;
  }
  node->entry = entry;
  node->prev = nullptr;
  node->next = activeHead_;
  if (activeHead_) activeHead_->prev = node;
  activeHead_ = node;
  ++activeCount_;
  return node->id;
}

// Copies the values out under the lock, so the caller holds no pointer into an entry that another
// thread may remove.
bool OpenFileList::find(int id, int& fd, bool& asyncAllowed) {
  std::lock_guard<Light_Mutex> held(lock());
  const Node* node = findNode(id);
  if (!node) return false;
  fd = node->entry->fd;
  asyncAllowed = node->entry->asyncAllowed;
  return true;
}

OpenFileEntry* OpenFileList::remove(int id) {
  std::lock_guard<Light_Mutex> held(lock());
  Node* node = findNode(id);
  if (!node) return nullptr;
  if (node->prev)
    node->prev->next = node->next;
  else
    activeHead_ = node->next;
  if (node->next) node->next->prev = node->prev;
  --activeCount_;
  OpenFileEntry* entry = node->entry;
  node->entry = nullptr;
  node->prev = nullptr;
  node->next = freeHead_;
  freeHead_ = node;
  ++freeCount_;
  return entry;
}

std::vector<OpenFileEntry*> OpenFileList::clear() {
  std::lock_guard<Light_Mutex> held(lock());
  std::vector<OpenFileEntry*> entries;
  for (Node* list : {activeHead_, freeHead_}) {
    while (list) {
      Node* next = list->next;
      // Spare nodes have a null entry since remove(), so only open files are handed back. The id
      // counter is not reset: after ids 1 to 3, the next add answers 4.
      if (list->entry) entries.push_back(list->entry);
      delete list;
      list = next;
    }
  }
  activeHead_ = freeHead_ = nullptr;
  activeCount_ = freeCount_ = 0;
  return entries;
}

int OpenFileList::getActiveCount() {
  std::lock_guard<Light_Mutex> held(lock());
  return activeCount_;
}

int OpenFileList::getFreeCount() {
  std::lock_guard<Light_Mutex> held(lock());
  return freeCount_;
}
