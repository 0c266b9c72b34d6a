#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/MainThread.h"

namespace tavlo::platform {

// A main thread without a toolkit: the thread that calls run() drains the actions handed
// over until quit() is called. The command-line tool and the tests use it.
class MainLoop : public MainThread {
 public:
  MainLoop() : m_owner(std::this_thread::get_id()) {}

  void post(std::function<void()> action) override;
  bool isCurrent() const override { return std::this_thread::get_id() == m_owner; }

  void run();   // until quit(); runs on the thread that created the loop
  void quit();  // callable from any thread
  void drainPending();  // runs what has been handed over so far, without waiting for more

 private:
  std::thread::id m_owner;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_actions;
  bool m_quit = false;
};

}  // namespace tavlo::platform
