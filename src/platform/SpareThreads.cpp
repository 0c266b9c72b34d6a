#include "platform/SpareThreads.h"

#include <utility>

namespace tavlo::platform {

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
  std::promise<void> ran;
  Started started(ran.get_future());
  std::unique_lock lock(m_mutex);
  if (!m_idle.empty()) {
    Spare* const spare = m_idle.back();
    m_idle.pop_back();
    spare->task = std::move(task);
    spare->ran = std::move(ran);
    lock.unlock();
    spare->wake.notify_one();
    return started;
  }
  // A new thread starts with its task in hand; made under the lock, so that the destructor
  // meets every thread it must end.
  Spare& spare = *m_spares.emplace_back(std::make_unique<Spare>());
  spare.task = std::move(task);
  spare.ran = std::move(ran);
  try {
    m_idle.reserve(m_spares.size());  // so that a thread going idle never allocates
    m_threads.reserve(m_threads.size() + 1);
    m_threads.emplace_back([this, &spare] { serve(spare); });
  } catch (...) {
    m_spares.pop_back();
    throw;
  }
  return started;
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
    std::promise<void> ran = std::move(self.ran);
    lock.unlock();
    task();
    // Idle before the task is told done: whoever waited for it finds this thread spare.
    lock.lock();
    m_idle.push_back(&self);
    lock.unlock();
    ran.set_value();
    lock.lock();
  }
}

}  // namespace tavlo::platform
