#pragma once

#include <functional>
#include <string>

#include "platform/WorkerPool.h"

namespace tavlo::platform {

// One thread draining a FIFO of tasks, one at a time, in the order queued.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label) : m_label(std::move(label)) {}
  ~SerialQueue() = default;  // runs what is queued, then ends the thread
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> task) { m_thread.submit(std::move(task)); }
  void sync(const std::function<void()>& task);  // queues the task and waits until it has run
  const std::string& label() const { return m_label; }

 private:
  std::string m_label;
  WorkerPool m_thread{1};  // a pool of one serves its tasks one after the other, in order
};

}  // namespace tavlo::platform
