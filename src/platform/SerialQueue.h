#pragma once

#include <functional>
#include <string>

#include "platform/WorkerPool.h"

namespace tavlo::platform {

// One thread draining a FIFO of tasks, one at a time, in the order queued. What a queued task
// lets escape goes to `onTaskFailure`, as a WorkerPool's does, and the queue goes on with the next.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label, TaskFailureHandler onTaskFailure = {})
      : m_label(std::move(label)), m_thread(1, std::move(onTaskFailure)) {}
  ~SerialQueue() = default;  // runs what is queued, then ends the thread
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> task) { m_thread.submit(std::move(task)); }
  // Queues the task and waits until it has run; what it throws is thrown here, to the caller.
  void sync(const std::function<void()>& task);
  const std::string& label() const { return m_label; }
  std::exception_ptr unhandledFailure() const { return m_thread.unhandledFailure(); }

 private:
  std::string m_label;
  WorkerPool m_thread;  // a pool of one serves its tasks one after the other, in order
};

}  // namespace tavlo::platform
