/*
 * Runs queued tasks on a fixed set of threads while a count of processor slots limits how many
 * compute at once. submit() queues a task and wakes one idle worker; the worker takes the task
 * under the mutex, then a slot, and only then runs it. Threads outside the pool draw on the same
 * slots through Processor. stop() lets the queue drain before it joins.
 */
#include "platform/WorkerPool.h"

#include <algorithm>

#include "platform/ProcessorCount.h"

namespace tavlo::platform {

WorkerPool::Processor::Processor(WorkerPool* pool) : m_pool(pool) { resume(); }

WorkerPool::Processor::~Processor() { pause(); }

// m_held makes pause() and resume() repeatable: a second call in a row neither releases nor takes
// a slot twice.
void WorkerPool::Processor::pause() {
  if (m_pool == nullptr || !m_held) return;
  m_held = false;
  m_pool->m_processors.release();
}

void WorkerPool::Processor::resume() {
  if (m_pool == nullptr || m_held) return;
  m_pool->m_processors.acquireForFeeder();
  m_held = true;
}

WorkerPool::WorkerPool(std::size_t threadCount, TaskFailureHandler onTaskFailure, std::size_t processorCount)
    : m_onTaskFailure(onTaskFailure ? std::move(onTaskFailure) : TaskFailureHandler([this](std::exception_ptr failure) {
        keepUnhandled(std::move(failure));
      })),
      m_processorCount(std::max<std::size_t>(1, processorCount == 0 ? threadCount : processorCount)),
      m_processors(m_processorCount) {
  threadCount = std::max<std::size_t>(1, threadCount);
  try {
    m_idlers.reserve(threadCount);
    // A worker is in m_idle at most once, so with this room its push_back in work() never
    // allocates and cannot throw outside runAtThreadEntry.
    m_idle.reserve(threadCount);
    m_threads.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) {
      Idler& idler = *m_idlers.emplace_back(std::make_unique<Idler>());
      m_threads.emplace_back([this, &idler] { work(idler); });
    }
  } catch (...) {  // a thread the system refuses (std::system_error): the workers made end first
    // The destructor does not run when a constructor throws, and destroying a joinable std::thread
    // ends the program.
    stop();
    throw;
  }
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    for (Idler* idler : m_idle) idler->woken = true;
    m_idle.clear();
  }
  for (const std::unique_ptr<Idler>& idler : m_idlers) idler->wake.notify_one();
  for (std::thread& thread : m_threads) thread.join();
}

std::size_t WorkerPool::workerCountFor(std::size_t processors) {
  constexpr std::size_t kInflaters = 2;
  constexpr std::size_t kLeastProcessorsBesideInflaters = 4;
  if (processors < kLeastProcessorsBesideInflaters) return std::max<std::size_t>(1, processors);
  // For example 3 processors give 3 workers, 4 give 2 and 8 give 6.
  return processors - kInflaters;
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool(workerCountFor(usableProcessorCount()), {}, usableProcessorCount());
  return pool;
}

void WorkerPool::submit(std::function<void()> task) {
  Idler* woken = nullptr;
  {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (!m_idle.empty()) {
      woken = m_idle.back();
      m_idle.pop_back();
      woken->woken = true;
    }
  }
  if (woken != nullptr) woken->wake.notify_one();
}

void WorkerPool::work(Idler& self) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      // A busy worker may take the task before the woken one gets the lock; that one then finds
      // the queue empty and idles again.
      while (m_tasks.empty() && !m_stopping) {
        self.woken = false;
        m_idle.push_back(&self);
        self.wake.wait(lock, [&self] { return self.woken; });
      }
      if (m_tasks.empty()) return;
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    m_processors.acquire();
    runAtThreadEntry(task, m_onTaskFailure);
    m_processors.release();
  }
}

bool WorkerPool::hasFreeProcessor() {
  {
    const std::lock_guard lock(m_mutex);
    if (m_idle.empty()) return false;
  }
  return m_processors.available();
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
