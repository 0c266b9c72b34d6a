#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

#include "platform/WorkerPool.h"

namespace tavlo::platform {

// Tasks submitted to a pool that can be waited for together. A task that throws counts as
// finished all the same; the group keeps the first exception its tasks let escape, for its
// owner to take up once it has waited for them.
class TaskGroup {
 public:
  explicit TaskGroup(WorkerPool& pool) : m_pool(pool) {}
  ~TaskGroup() { wait(); }
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  void async(std::function<void()> task);
  void wait();                       // until every task submitted so far has finished
  void waitUntilPendingBelow(std::size_t count);  // until fewer than `count` are unfinished
  std::size_t pending() const;
  // The first exception a task let escape, in the order they escaped; null while none has.
  std::exception_ptr firstFailure() const;

 private:
  void keepFailure(std::exception_ptr failure);
  void finishOne();

  WorkerPool& m_pool;
  mutable std::mutex m_mutex;
  std::condition_variable m_finished;
  std::size_t m_pending = 0;
  std::exception_ptr m_firstFailure;
};

}  // namespace tavlo::platform
