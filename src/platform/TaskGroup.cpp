#include "platform/TaskGroup.h"

namespace tavlo::platform {

void TaskGroup::async(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    ++m_pending;
  }
  try {
    m_pool.submit([this, task = std::move(task)] {
      runAtThreadEntry(task, [this](std::exception_ptr failure) { keepFailure(std::move(failure)); });
      finishOne();
    });
  } catch (...) {
    finishOne();  // never handed over: wait() must not wait for it
    throw;
  }
}

void TaskGroup::keepFailure(std::exception_ptr failure) {
  std::lock_guard lock(m_mutex);
  if (!m_firstFailure) m_firstFailure = std::move(failure);
}

std::exception_ptr TaskGroup::firstFailure() const {
  std::lock_guard lock(m_mutex);
  return m_firstFailure;
}

void TaskGroup::finishOne() {
  std::lock_guard lock(m_mutex);
  --m_pending;
  m_finished.notify_all();  // under the lock: the group may be destroyed right after wait()
}

void TaskGroup::wait() { waitUntilPendingBelow(1); }

void TaskGroup::waitUntilPendingBelow(std::size_t count) {
  std::unique_lock lock(m_mutex);
  m_finished.wait(lock, [&] { return m_pending < count; });
}

std::size_t TaskGroup::pending() const {
  std::lock_guard lock(m_mutex);
  return m_pending;
}

}  // namespace tavlo::platform
