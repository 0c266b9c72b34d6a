/*
 * Puts the workers' batches back into file order and adds them to the record. queueMerge parks a
 * batch in a ring of places and, unless another thread is merging, takes the batches that are due
 * one by one through takeInFileOrder. The hand-over mutex guards only the ring; during a merge it
 * is m_merging that keeps the totals and the file to one thread. Counts gather in flat arrays
 * until drain moves them into the entries, and closeFile then writes the remaining text.
 */
#include "scan/BatchMerger.h"

#include <cerrno>
#include <utility>

#include "scan/ChunkLineReader.h"
#include "scan/ScanMessages.h"

namespace tavlo {

BatchMerger::BatchMerger(SummaryForEachPatient& record, ReadPairBatchPool& pool, FilePtr unassignedReadsFile,
                         std::string unassignedReadsPath, std::string read1Path, std::string read2Path)
    : m_record(record),
      m_pool(pool),
      m_file(unassignedReadsFile ? std::make_unique<platform::BackgroundFileWriter>(std::move(unassignedReadsFile))
                                 : nullptr),
      m_unassignedReadsPath(std::move(unassignedReadsPath)),
      m_read1Path(std::move(read1Path)),
      m_read2Path(std::move(read2Path)),
      m_waiting(pool.capacity(), nullptr) {
  // Domain by domain, entry by entry: after a first domain of 2 entries, the second domain starts
  // at index 2. The batches' counters use the same indexes.
  for (const MutDomainPtr& domain : m_record.mutDomains)
    for (const MutationPtr& entry : domain->mutationMutAr) m_entries.push_back(entry.get());
  m_matchTotals.assign(m_entries.size(), 0);
  m_qualityFailureTotals.assign(m_entries.size(), 0);
}

BatchMerger::~BatchMerger() = default;

void BatchMerger::queueMerge(ReadPairBatch* batch) {
  std::unique_lock lock(m_handOverMutex);
  // With 8 places, batch 10 waits in place 2. This holds as long as the batches not yet merged
  // span no more serial numbers than there are places.
  m_waiting[batch->serialNo % m_waiting.size()] = batch;
  if (m_merging) return;  // that thread takes it in its turn
  m_merging = true;
  for (;;) {
    ReadPairBatch*& slot = m_waiting[m_nextToWrite % m_waiting.size()];
    if (slot == nullptr || slot->serialNo != m_nextToWrite) break;
    // The place is emptied before the merge, which may release the batch for reuse under a later
    // serial number.
    ReadPairBatch* next = std::exchange(slot, nullptr);
    ++m_nextToWrite;
    lock.unlock();
    try {
      takeInFileOrder(next);
    } catch (...) {
      // An exception must not leave the loop: m_merging would stay true, no later batch would be
      // merged and drain would wait forever.
      failOnCurrentException();
    }
    lock.lock();
  }
  // The mutex has been held since the next place was found without its batch, so no batch can
  // arrive between that test and this line and be left behind.
  m_merging = false;
  m_mergingEnded.notify_all();
}

void BatchMerger::drain() {
  std::unique_lock lock(m_handOverMutex);
  m_mergingEnded.wait(lock, [this] { return !m_merging; });
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    // The exchange sets the total to 0, so a second drain adds nothing twice.
    m_entries[i]->match += std::exchange(m_matchTotals[i], 0);
    m_entries[i]->qualityFailedPairs += std::exchange(m_qualityFailureTotals[i], 0);
  }
}

bool BatchMerger::closeFile() {
  if (!m_file) return !m_writeFailed;
  if (!m_unassignedText.empty() && !m_writeFailed) m_file->write(std::exchange(m_unassignedText, {}));
  const int error = m_file->close();
  m_file.reset();
  if (error != 0 && !m_writeFailed) {
    m_writeFailed = true;
    fail(scan_messages::cannotWrite(m_unassignedReadsPath, error));
  }
  return !m_writeFailed;
}

// The merging thread adds to this number through an atomic_ref as well, which makes reading it
// meanwhile valid. Relaxed order is enough for a number that announces no other data.
std::int64_t BatchMerger::mergedPairCount() const {
  return std::atomic_ref<std::int64_t>(m_record.totalNumberOfReads).load(std::memory_order_relaxed);
}

void BatchMerger::takeInFileOrder(ReadPairBatch* batch) {
  if (m_settled) {
    m_pool.release(batch);
  } else if (m_inputEnd) {  // only what the files still hold matters
    // These batches are never counted, and a failed read among them reaches the check through
    // readError. The line readers view the batch's text, so it is released only after both are
    // done.
    ChunkLineReader read1(batch->read1.text, batch->read1.endsFile, batch->read1.readError);
    ChunkLineReader read2(batch->read2.text, batch->read2.endsFile, batch->read2.readError);
    m_inputEnd->addRead1(read1);
    m_inputEnd->addRead2(read2);
    m_pool.release(batch);
    settleInputEnd();
  } else if (batch->reading == ReadPairBatch::Reading::failure) {
    m_settled = true;
    fail(std::move(batch->failure));
    m_pool.release(batch);
  } else if (batch->inputEnd) {
    m_inputEnd = std::move(batch->inputEnd);
    if (batch->reading == ReadPairBatch::Reading::inputEnd) {
      // Held back from the pool, uncounted, until the verdict.
      m_endBatch = batch;
    } else {  // read 1 ended right after this whole batch, which counts like every other
      count(*batch);
      m_pool.release(batch);
    }
    settleInputEnd();
  } else {
    count(*batch);
    m_pool.release(batch);
  }
}

// The batch where read 1 ended counts once the rest of both files is known to hold nothing.
void BatchMerger::settleInputEnd() {
  std::string message;
  const InputEndCheck::Verdict verdict = m_inputEnd->verdict(m_read1Path, m_read2Path, message);
  if (verdict == InputEndCheck::Verdict::pending) return;
  // Set before the count, so that later batches are only given back even if counting throws.
  m_settled = true;
  if (verdict == InputEndCheck::Verdict::failure) {
    fail(std::move(message));
  } else if (m_endBatch != nullptr) {
    count(*m_endBatch);
  }
  if (m_endBatch != nullptr) m_pool.release(std::exchange(m_endBatch, nullptr));
}

void BatchMerger::count(const ReadPairBatch& batch) {
  m_pairsRead += static_cast<std::int64_t>(batch.pairCount);
  m_record.readsFailedToBeMapped += static_cast<std::int64_t>(batch.unassignedSlots.size());
  std::atomic_ref<std::int64_t>(m_record.totalNumberOfReads).fetch_add(batch.scannedPairs, std::memory_order_relaxed);
  m_record.read1Quality += batch.read1Quality;
  m_record.read2Quality += batch.read2Quality;
  // Only the entries listed are visited. Each must be listed once, since its whole counter is
  // added every time.
  for (const std::uint32_t entry : batch.countedEntries) {
    m_matchTotals[entry] += batch.counters[entry];
    m_qualityFailureTotals[entry] += batch.qualityFailures[entry];
  }
  if (m_file && !batch.unassignedSlots.empty()) writeUnassigned(batch);
}

// "%s\n" of read 1, then of read 2, for every unassigned pair, in slot order, gathered into
// pieces of 1 MB that a thread of the file's own writes: the merge step never waits for the disk
// while it keeps up.
void BatchMerger::writeUnassigned(const ReadPairBatch& batch) {
  if (m_writeFailed) return;
  for (const std::uint16_t k : batch.unassignedSlots) {
    m_unassignedText.append(batch.slots[k].r1Seq).push_back('\n');
    m_unassignedText.append(batch.slots[k].r2Seq).push_back('\n');
  }
  if (m_unassignedText.size() >= kUnassignedPiece) m_file->write(std::exchange(m_unassignedText, {}));
  // The writer runs on its own thread, so an error seen here may belong to an earlier piece.
  if (const int error = m_file->failure(); error != 0) {
    m_writeFailed = true;
    fail(scan_messages::cannotWrite(m_unassignedReadsPath, error));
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
  // Done for every failure, not just the first, and outside the failure lock.
  m_pool.abandon();
}

void BatchMerger::failOnCurrentException() noexcept { failOn(std::current_exception()); }

void BatchMerger::failOn(const std::exception_ptr& failure) noexcept {
  fail(scan_messages::describeException(failure, m_read1Path, m_read2Path));
}

std::string BatchMerger::failureMessage() const {
  std::lock_guard lock(m_failureMutex);
  // The text for lack of memory is made only when asked for, so that fail needs no memory to
  // record it. The result means something only once failed() is true.
  return m_failure.empty() ? scan_messages::notEnoughMemory(m_read1Path, m_read2Path) : m_failure;
}

}  // namespace tavlo
