#include "scan/BatchMerger.h"

#include "scan/ScanMessages.h"

namespace tavlo {

BatchMerger::BatchMerger(SummaryForEachPatient& record, ReadPairBatchPool& pool, FilePtr unassignedReadsFile,
                         std::string unassignedReadsPath, std::string read1Path, std::string read2Path)
    : m_record(record),
      m_pool(pool),
      m_file(std::move(unassignedReadsFile)),
      m_unassignedReadsPath(std::move(unassignedReadsPath)),
      m_read1Path(std::move(read1Path)),
      m_read2Path(std::move(read2Path)),
      m_waiting(pool.capacity(), nullptr),
      m_queue("tavlo.scan.merge") {
  for (const MutDomainPtr& domain : m_record.mutDomains)
    for (const MutationPtr& entry : domain->mutationMutAr) m_entries.push_back(entry.get());
}

BatchMerger::~BatchMerger() = default;

void BatchMerger::queueMerge(ReadPairBatch* batch) {
  m_queue.async([this, batch] {
    try {
      merge(batch);
    } catch (...) {
      failOnCurrentException();
    }
  });
}

void BatchMerger::drain() {
  m_queue.sync([] {});
}

bool BatchMerger::closeFile() {
  if (!m_file) return !m_writeFailed;
  const bool closed = std::fclose(m_file.release()) == 0;
  if (!closed && !m_writeFailed) {
    m_writeFailed = true;
    fail(scan_messages::cannotWrite(m_unassignedReadsPath));
  }
  return !m_writeFailed;
}

std::int64_t BatchMerger::mergedPairCount() const {
  return std::atomic_ref<std::int64_t>(m_record.totalNumberOfReads).load(std::memory_order_relaxed);
}

void BatchMerger::merge(ReadPairBatch* batch) {
  if (!batch->scanFailed) {
    m_record.readsFailedToBeMapped += batch->unassignedPairs;
    std::atomic_ref<std::int64_t>(m_record.totalNumberOfReads)
        .fetch_add(batch->scannedPairs, std::memory_order_relaxed);
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_entries[i]->match += batch->counters[i];
  }
  m_waiting[batch->serialNo % m_waiting.size()] = batch;
  for (;;) {
    ReadPairBatch*& slot = m_waiting[m_nextToWrite % m_waiting.size()];
    if (slot == nullptr || slot->serialNo != m_nextToWrite) break;
    ReadPairBatch* next = slot;
    slot = nullptr;
    if (!next->scanFailed && !next->unassignedText.empty()) write(next->unassignedText);
    ++m_nextToWrite;
    m_pool.release(next);
  }
}

void BatchMerger::write(const std::string& text) {
  if (m_writeFailed) return;
  if (std::fwrite(text.data(), 1, text.size(), m_file.get()) != text.size()) {
    m_writeFailed = true;
    fail(scan_messages::cannotWrite(m_unassignedReadsPath));
  }
}

void BatchMerger::fail(std::string message) noexcept {
  {
    std::lock_guard lock(m_failureMutex);
    if (!m_failed.load(std::memory_order_relaxed)) {
      m_failure = std::move(message);
      m_failed.store(true, std::memory_order_release);
    }
  }
  m_pool.abandon();
}

void BatchMerger::failOnCurrentException() noexcept {
  fail(scan_messages::describeCurrentException(m_read1Path, m_read2Path));
}

std::string BatchMerger::failureMessage() const {
  std::lock_guard lock(m_failureMutex);
  return m_failure.empty() ? scan_messages::notEnoughMemory(m_read1Path, m_read2Path) : m_failure;
}

}  // namespace tavlo
