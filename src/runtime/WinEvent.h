#pragma once

#include <condition_variable>
#include <mutex>

#include "oxel/Locks.h"

// A manual-reset event, made not signalled: once set it stays set, releasing
// every waiter, until it is reset.
class WinEvent : public Oxel::Event {
 public:
  WinEvent();
  ~WinEvent() override;
  WinEvent(const WinEvent&) = delete;
  WinEvent& operator=(const WinEvent&) = delete;

  // True when the event is signalled within the time; a negative time waits
  // without limit.
  bool wait(int milliseconds) override;
  bool waitForever() override;
  void set(bool signalled) override;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_ = false;
};
