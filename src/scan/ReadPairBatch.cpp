/*
 * Hands out reusable batches to the reader and takes them back after merging. Until the capacity
 * is reached acquire makes a new batch; after that it waits for release to return one or for
 * abandon to end the wait. The mutex guards the lists and the abandoned flag, while a batch's
 * contents are reset outside it.
 */
#include "scan/ReadPairBatch.h"

#include <algorithm>

namespace tavlo {

ReadPairBatch* ReadPairBatchPool::acquire() {
  std::unique_lock lock(m_mutex);
  ReadPairBatch* batch = nullptr;
  if (m_batches.size() < m_capacity && !m_abandoned) {
    lock.unlock();
    auto made = std::make_unique<ReadPairBatch>(*m_matcher);  // outside the lock: it is large
    lock.lock();
    batch = made.get();
    m_batches.push_back(std::move(made));
  } else {
    m_released.wait(lock, [this] { return m_abandoned || !m_free.empty(); });
    if (!m_abandoned) {
      batch = m_free.front();
      m_free.pop_front();
    }
  }
  if (m_abandoned) return nullptr;  // also when it happened while a batch was being made
  lock.unlock();
  batch->pairCount = 0;
  // Relies on countedEntries naming every entry with a nonzero count; one left out would carry its
  // count into the next use.
  for (const std::uint32_t entry : batch->countedEntries) batch->counters[entry] = batch->qualityFailures[entry] = 0;
  batch->countedEntries.clear();
  batch->read1Quality = batch->read2Quality = {};
  batch->scannedPairs = 0;
  batch->unassignedSlots.clear();
  batch->reading = ReadPairBatch::Reading::full;
  batch->failure.clear();
  batch->inputEnd.reset();
  return batch;
}

void ReadPairBatchPool::startScan(const ReadMatcher& matcher, std::size_t capacity) {
  const std::lock_guard lock(m_mutex);
  m_matcher = &matcher;
  m_capacity = capacity;
  // Surplus batches are destroyed here, so none may still be in use; the free list is then rebuilt
  // from the survivors.
  if (m_batches.size() > capacity) m_batches.resize(capacity);
  m_free.clear();
  for (const std::unique_ptr<ReadPairBatch>& batch : m_batches) {
    batch->retarget(matcher);
    m_free.push_back(batch.get());
  }
  m_abandoned = false;
}

void ReadPairBatchPool::release(ReadPairBatch* batch) {
  {
    std::lock_guard lock(m_mutex);
    m_free.push_back(batch);
  }
  m_released.notify_one();
}

void ReadPairBatchPool::abandon() {
  {
    std::lock_guard lock(m_mutex);
    m_abandoned = true;
  }
  m_released.notify_all();
}

}  // namespace tavlo
