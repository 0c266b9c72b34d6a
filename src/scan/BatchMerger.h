#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calling/SummaryForEachPatient.h"
#include "platform/BackgroundFileWriter.h"
#include "platform/FilePtr.h"
#include "scan/ReadPairBatch.h"

namespace tavlo {

// Where the batches of one scan meet: its merge step, the only place that changes the
// record's counts and totals and writes the unassigned-reads file, and the first failure of
// the scan, whichever thread met it.
//
// The merge step runs on the workers, one at a time: the worker that hands over the batch
// next in file order merges it, and every batch handed over meanwhile that follows it, while
// the others go back to scanning. No thread waits to be woken for it: a wake-up costs more
// than merging a batch does.
//
// Batches are taken in file order whatever order the workers finish in, so the file, the
// counts and the failure reported are the same on every run: a merged batch waits until
// those before it are out. The first batch whose reading failed ends the scan with its
// message; nothing of it or after it is counted or written. Where read 1 ends, that batch
// waits for the batches after it to show whether the files hold anything further.
class BatchMerger {
 public:
  // `record` and `pool` outlive the merger; its queue is drained before they are touched
  // for the last time. The two paths name the reads in messages. Without a file the unassigned
  // pairs are only counted.
  BatchMerger(SummaryForEachPatient& record, ReadPairBatchPool& pool, FilePtr unassignedReadsFile,
              std::string unassignedReadsPath, std::string read1Path, std::string read2Path);
  ~BatchMerger();
  BatchMerger(const BatchMerger&) = delete;
  BatchMerger& operator=(const BatchMerger&) = delete;

  // Hands over a scanned batch: merged now, on this thread, with those that follow it, when
  // it is the next in file order and no other thread is merging; else by the thread that
  // merges the batch before it. The merge gives the batch back to the pool once it has been
  // written out.
  void queueMerge(ReadPairBatch* batch);
  // Waits until no batch is being merged; once every batch handed over is, all are merged and
  // their counts are in the record's entries.
  void drain();
  // Closes the unassigned-reads file; after drain(). False (and failed) when it is incomplete.
  bool closeFile();

  // The pairs merged so far, read while merge steps may be adding to them.
  std::int64_t mergedPairCount() const;
  // The pairs read, those without a sequence too; after drain().
  std::int64_t pairsRead() const { return m_pairsRead; }
  const std::string& read1Path() const { return m_read1Path; }
  const std::string& read2Path() const { return m_read2Path; }

  // Records the first failure of the scan and stops the reader taking further batches.
  // An empty message stands for running out of memory.
  void fail(std::string message) noexcept;
  // The same for the exception being handled (inside a catch block), or for one kept elsewhere.
  void failOnCurrentException() noexcept;
  void failOn(const std::exception_ptr& failure) noexcept;
  bool failed() const { return m_failed.load(std::memory_order_acquire); }
  std::string failureMessage() const;

 private:
  void takeInFileOrder(ReadPairBatch* batch);
  void settleInputEnd();
  void count(const ReadPairBatch& batch);
  void writeUnassigned(const ReadPairBatch& batch);

  SummaryForEachPatient& m_record;
  ReadPairBatchPool& m_pool;
  std::vector<Mutation*> m_entries;  // flat catalogue order, like the batch counters
  static constexpr std::size_t kUnassignedPiece = std::size_t{1} << 20;
  std::unique_ptr<platform::BackgroundFileWriter> m_file;  // none: unassigned pairs are only counted
  const std::string m_unassignedReadsPath;
  const std::string m_read1Path;
  const std::string m_read2Path;

  // Under m_handOverMutex: scanned batches waiting for their turn, by serial number, and
  // whether a thread is merging.
  std::mutex m_handOverMutex;
  std::condition_variable m_mergingEnded;
  std::vector<ReadPairBatch*> m_waiting;  // one place per batch of the pool
  std::uint64_t m_nextToWrite = 0;
  bool m_merging = false;

  // The thread merging only.
  bool m_writeFailed = false;
  bool m_settled = false;  // the input has ended or the scan failed: later batches are only given back
  std::optional<InputEndCheck> m_inputEnd;  // once read 1 has ended, until the verdict
  ReadPairBatch* m_endBatch = nullptr;      // the batch read 1 ended in, held until then
  std::int64_t m_pairsRead = 0;
  // The batches' counts per entry, flat catalogue order, added into the entries at drain(): two
  // arrays read in step cost a large panel far less than its entries visited at every batch.
  std::vector<std::int64_t> m_matchTotals;
  std::vector<std::int64_t> m_qualityFailureTotals;
  std::string m_unassignedText;  // the lines for the file not yet handed to its writer

  mutable std::mutex m_failureMutex;
  std::string m_failure;
  std::atomic<bool> m_failed{false};
};

}  // namespace tavlo
