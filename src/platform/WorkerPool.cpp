#include "platform/WorkerPool.h"

#include <algorithm>

#include "platform/ProcessorCount.h"

namespace tavlo::platform {

WorkerPool::WorkerPool(std::size_t threadCount, TaskFailureHandler onTaskFailure)
    : m_onTaskFailure(onTaskFailure ? std::move(onTaskFailure) : TaskFailureHandler([this](std::exception_ptr failure) {
        keepUnhandled(std::move(failure));
      })) {
  threadCount = std::max<std::size_t>(1, threadCount);
  try {
    m_threads.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) m_threads.emplace_back([this] { work(); });
  } catch (...) {  // a thread the system refuses (std::system_error): the workers made end first
    stop();
    throw;
  }
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool(usableProcessorCount());
  return pool;
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  m_wake.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
      if (m_tasks.empty()) return;
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    runAtThreadEntry(task, m_onTaskFailure);
  }
}

void WorkerPool::keepUnhandled(std::exception_ptr failure) {
  std::lock_guard lock(m_mutex);
  if (!m_unhandledFailure) m_unhandledFailure = std::move(failure);
}

std::exception_ptr WorkerPool::unhandledFailure() const {
  std::lock_guard lock(m_mutex);
  return m_unhandledFailure;
}

}  // namespace tavlo::platform
