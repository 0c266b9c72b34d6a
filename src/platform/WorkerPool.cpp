#include "platform/WorkerPool.h"

#include <algorithm>

#include "platform/ProcessorCount.h"

namespace tavlo::platform {

namespace {
// The threads that inflate a patient's two input copies, one each.
constexpr std::size_t kInflaterThreads = 2;
}  // namespace

WorkerPool::Processor::Processor(WorkerPool* pool) : m_pool(pool) { resume(); }

WorkerPool::Processor::~Processor() { pause(); }

void WorkerPool::Processor::pause() {
  if (m_pool == nullptr || !m_held) return;
  m_held = false;
  m_pool->m_processors.release();
}

void WorkerPool::Processor::resume() {
  if (m_pool == nullptr || m_held) return;
  m_pool->m_processors.acquire();
  m_held = true;
}

WorkerPool::WorkerPool(std::size_t threadCount, TaskFailureHandler onTaskFailure, std::size_t processorCount)
    : m_onTaskFailure(onTaskFailure ? std::move(onTaskFailure) : TaskFailureHandler([this](std::exception_ptr failure) {
        keepUnhandled(std::move(failure));
      })),
      m_processorCount(std::max<std::size_t>(1, processorCount == 0 ? threadCount : processorCount)),
      m_processors(static_cast<std::ptrdiff_t>(m_processorCount)) {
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

std::size_t WorkerPool::workerCountFor(std::size_t processors) {
  return processors > kInflaterThreads ? processors - kInflaterThreads : 1;
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool(workerCountFor(usableProcessorCount()), {}, usableProcessorCount());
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
      ++m_idle;
      m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
      --m_idle;
      if (m_tasks.empty()) return;
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    const Processor processor(this);
    runAtThreadEntry(task, m_onTaskFailure);
  }
}

bool WorkerPool::hasFreeProcessor() {
  {
    const std::lock_guard lock(m_mutex);
    if (m_idle <= m_tasks.size()) return false;
  }
  if (!m_processors.try_acquire()) return false;
  m_processors.release();
  return true;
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
