#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavlo::platform {

// Threads that, their task done, wait for the next one instead of ending. A run directory's
// patients each copy their two inputs on threads of their own while others scan: making and
// ending a thread costs a processor some 50 us, which a run of many small patients pays twice
// for each of them. Any number of tasks run at once; a task finds an idle thread or gets a new
// one, and the threads end with the object.
class SpareThreads {
 public:
  // A task begun by start(): join() waits until it has run, as std::thread's does.
  class Started {
   public:
    Started() = default;
    bool joinable() const { return m_ran.valid(); }
    void join() { m_ran.get(); }

   private:
    friend class SpareThreads;
    explicit Started(std::future<void> ran) : m_ran(std::move(ran)) {}
    std::future<void> m_ran;
  };

  SpareThreads() = default;
  // Waits for the tasks under way, then ends every thread.
  ~SpareThreads();
  SpareThreads(const SpareThreads&) = delete;
  SpareThreads& operator=(const SpareThreads&) = delete;

  // The process's own, made on first use.
  static SpareThreads& shared();

  // Runs `task` on an idle thread, or on a new one. `task` must not throw. Throws as
  // std::thread does (std::system_error) when no thread can be made.
  Started start(std::function<void()> task);
  // The threads made so far.
  std::size_t threadCount() const;

 private:
  struct Spare {
    std::condition_variable wake;
    std::function<void()> task;  // the next task: set while the thread is idle
    std::promise<void> ran;      // the next task's
  };
  void serve(Spare& self);

  mutable std::mutex m_mutex;
  bool m_ending = false;
  std::vector<std::unique_ptr<Spare>> m_spares;  // one per thread
  std::vector<Spare*> m_idle;
  std::vector<std::thread> m_threads;
};

}  // namespace tavlo::platform
