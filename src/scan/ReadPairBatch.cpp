#include "scan/ReadPairBatch.h"

#include <algorithm>

namespace tavlo {

ReadPairBatch* ReadPairBatchPool::acquire() {
  std::unique_lock lock(m_mutex);
  if (m_free.empty() && m_batches.size() < m_capacity && !m_abandoned) {
    lock.unlock();
    auto batch = std::make_unique<ReadPairBatch>(m_matcher);  // outside the lock: it is large
    lock.lock();
    m_free.push_back(batch.get());
    m_batches.push_back(std::move(batch));
  }
  m_released.wait(lock, [this] { return m_abandoned || !m_free.empty(); });
  if (m_abandoned) return nullptr;
  ReadPairBatch* batch = m_free.back();
  m_free.pop_back();
  lock.unlock();
  batch->pairCount = 0;
  std::fill(batch->counters.begin(), batch->counters.end(), 0);
  batch->scannedPairs = batch->unassignedPairs = 0;
  batch->unassignedText.clear();
  batch->reading = ReadPairBatch::Reading::full;
  batch->failure.clear();
  batch->inputEnd.reset();
  return batch;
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
