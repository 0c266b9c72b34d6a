#include "platform/SpareThreads.h"

#include <utility>

namespace tavlo::platform {

void SpareThreads::Started::join() {
  if (!m_done) return;
  std::unique_lock lock(m_done->mutex);
  m_done->changed.wait(lock, [this] { return m_done->ran; });
  lock.unlock();
  m_done.reset();
}

SpareThreads::~SpareThreads() {
  {
    const std::lock_guard lock(m_mutex);
    m_ending = true;
  }
  for (const std::unique_ptr<Spare>& spare : m_spares) spare->wake.notify_one();
  for (std::thread& thread : m_threads) thread.join();
}

SpareThreads& SpareThreads::shared() {
  static SpareThreads threads;
  return threads;
}

SpareThreads::Started SpareThreads::start(std::function<void()> task) {
  auto done = std::make_shared<Started::Done>();
  std::unique_lock lock(m_mutex);
  if (!m_idle.empty()) {
    Spare* const spare = m_idle.back();
    m_idle.pop_back();
    spare->task = std::move(task);
    spare->done = done;
    lock.unlock();
    spare->wake.notify_one();
    return Started(std::move(done));
  }
  // A new thread starts with its task in hand; made under the lock, so that the destructor
  // meets every thread it must end.
  Spare& spare = *m_spares.emplace_back(std::make_unique<Spare>());
  spare.task = std::move(task);
  spare.done = done;
  try {
    m_idle.reserve(m_spares.size());  // so that a thread going idle never allocates
    m_threads.reserve(m_threads.size() + 1);
    m_threads.emplace_back([this, &spare] { serve(spare); });
  } catch (...) {
    m_spares.pop_back();
    throw;
  }
  return Started(std::move(done));
}

std::size_t SpareThreads::threadCount() const {
  const std::lock_guard lock(m_mutex);
  return m_threads.size();
}

void SpareThreads::serve(Spare& self) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    self.wake.wait(lock, [&] { return self.task || m_ending; });
    if (!self.task) return;
    const std::function<void()> task = std::move(self.task);
    self.task = nullptr;
    const std::shared_ptr<Started::Done> done = std::move(self.done);
    lock.unlock();
    task();
    // Idle before the task is told done: whoever waited for it finds this thread spare.
    lock.lock();
    m_idle.push_back(&self);
    lock.unlock();
    {
      const std::lock_guard ranLock(done->mutex);
      done->ran = true;
    }
    done->changed.notify_all();
    lock.lock();
  }
}

}  // namespace tavlo::platform
