/*
 * Counts free processors under one mutex and wakes waiters through two condition variables, one
 * for feeders and one for the others, who stay blocked while a feeder waits even if a processor is
 * free.
 */
#include "platform/ProcessorSlots.h"

namespace tavlo::platform {

void ProcessorSlots::acquireForFeeder() {
  std::unique_lock lock(m_mutex);
  ++m_feedersWaiting;
  m_feederMayTake.wait(lock, [this] { return m_free > 0; });
  --m_feedersWaiting;
  --m_free;
  // A processor left over once no feeder waits is the others' again.
  const bool othersMayTake = m_feedersWaiting == 0 && m_free > 0;
  lock.unlock();
  // Releases made while a feeder waits notify feeders alone: if two come before one feeder wakes,
  // it takes one processor and must pass on word of the second.
  if (othersMayTake) m_otherMayTake.notify_one();
}

void ProcessorSlots::acquire() {
  std::unique_lock lock(m_mutex);
  ++m_othersWaiting;
  m_otherMayTake.wait(lock, [this] { return m_free > 0 && m_feedersWaiting == 0; });
  --m_othersWaiting;
  --m_free;
}

void ProcessorSlots::release() {
  std::unique_lock lock(m_mutex);
  ++m_free;
  const bool feederWaits = m_feedersWaiting > 0;
  lock.unlock();
  if (feederWaits)
    m_feederMayTake.notify_one();
  else
    m_otherMayTake.notify_one();
}

bool ProcessorSlots::available() const {
  const std::lock_guard lock(m_mutex);
  return m_free > 0 && m_feedersWaiting == 0;
}

std::size_t ProcessorSlots::waiting() const {
  const std::lock_guard lock(m_mutex);
  return m_feedersWaiting + m_othersWaiting;
}

}  // namespace tavlo::platform
