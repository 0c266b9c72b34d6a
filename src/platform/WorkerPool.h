#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ThreadEntry.h"

namespace tavlo::platform {

// A pool of worker threads serving tasks in submission order. A task that throws ends neither
// its worker nor the program: what it lets escape goes to the owner's `onTaskFailure`, on the
// worker, which then serves the next task. Without a handler the pool keeps the first such
// failure for its owner to ask for; tasks that catch their own (a TaskGroup's) need none.
class WorkerPool {
 public:
  // Throws std::system_error, having ended the workers it made, when a thread cannot be started.
  explicit WorkerPool(std::size_t threadCount, TaskFailureHandler onTaskFailure = {});
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The process-wide pool: one worker per processor the process may use, made on first use.
  static WorkerPool& shared();

  void submit(std::function<void()> task);
  std::size_t threadCount() const { return m_threads.size(); }
  // The first exception a task let escape, with no handler given; null while there is none.
  std::exception_ptr unhandledFailure() const;

 private:
  void work();
  void stop();  // lets the workers serve what is queued, then joins them
  void keepUnhandled(std::exception_ptr failure);

  const TaskFailureHandler m_onTaskFailure;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_tasks;
  bool m_stopping = false;
  std::exception_ptr m_unhandledFailure;
  std::vector<std::thread> m_threads;
};

}  // namespace tavlo::platform
