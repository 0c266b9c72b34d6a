#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calling/QualityFigures.h"
#include "scan/InputEndCheck.h"
#include "scan/ReadMatcher.h"
#include "scan/RecordCutter.h"

namespace tavlo {

inline constexpr std::size_t kBatchSize = 1000;  // pairs per worker task
inline constexpr std::size_t kLinesPerRecord = 4;
// Batches alive at once per worker, in the reader's hands, with the worker or waiting to be
// merged: one being scanned while the next is filled keeps every worker busy, and with lines
// of at most 509 characters (about 1.5 MB a batch for reads of 150 bases, 7 MB at most) the
// memory of a scan stays the same however long its input.
inline constexpr std::size_t kBatchesPerWorker = 2;

// Two per worker, and as many as for two workers at least: with a single worker the reader
// would wait for it at every batch.
inline std::size_t batchesInFlightFor(std::size_t workerCount) {
  return kBatchesPerWorker * std::max<std::size_t>(2, workerCount);
}

// One read pair as read: the read name (cut at its first space) and the four texts.
struct ReadPairSlot {
  std::string readName;
  std::string r1Seq;
  std::string r2Seq;
  std::string r1Qual;
  std::string r2Qual;
};

// The next 1000 records of each copy, the read pairs their worker reads from them and what it
// finds in them. Batches are recycled, so the texts keep their capacity and reading allocates
// nothing once the scan has warmed up.
struct ReadPairBatch {
  explicit ReadPairBatch(const ReadMatcher& matcher)
      : counters(matcher.entryCount()), qualityFailures(matcher.entryCount()), scratch(matcher) {
    unassignedSlots.reserve(kBatchSize);
  }
  // Made over for another scan's matcher; the texts keep their capacity.
  void retarget(const ReadMatcher& matcher) {
    counters.assign(matcher.entryCount(), 0);
    qualityFailures.assign(matcher.entryCount(), 0);
    countedEntries.clear();
    scratch = ReadMatcher::Scratch(matcher);
  }

  // What ended the worker's reading: 1000 pairs, a record that cannot be used, or read 1's end.
  enum class Reading { full, failure, inputEnd };

  std::uint64_t serialNo = 0;  // position among the batches of the scan, from 0
  FastqChunk read1;            // cut by the reader
  FastqChunk read2;
  std::size_t pairCount = 0;   // slots filled; the slots after them count as empty
  std::array<ReadPairSlot, kBatchSize> slots;

  // Filled by the worker, read by the merge step.
  Reading reading = Reading::full;
  std::string failure;                    // with Reading::failure; empty: out of memory
  // Where read 1 ended in the batch (Reading::inputEnd) or right after it (Reading::full), with
  // what the rest of the batch's chunks holds.
  std::optional<InputEndCheck> inputEnd;
  std::vector<std::int64_t> counters;         // per entry, flat catalogue order
  std::vector<std::int64_t> qualityFailures;  // the same
  // The entries with a count in this batch, each once: summing and clearing the counts costs
  // what the batch counted, not what the panel holds.
  std::vector<std::uint32_t> countedEntries;
  std::int64_t scannedPairs = 0;              // pairs with both sequences non-empty
  ReadQualityFigures read1Quality;            // over every pair read
  ReadQualityFigures read2Quality;
  // The slots of the pairs that fitted no entry, in slot order. The merge step writes their
  // sequences from the slots, so a batch holds no copy of them.
  std::vector<std::uint16_t> unassignedSlots;
  static_assert(kBatchSize <= UINT16_MAX);

  ReadMatcher::Scratch scratch;
};

// The batches of one scan, at most `capacity`. The reader takes one to fill and waits while
// all are in use; the merge step gives each back once it has been written out. Every batch is
// made before any is taken again, and free ones are taken in the order they came back, so
// every batch soon holds texts as long as the input's: a scan's memory reaches its bound in
// its first batches, whatever the input's length, not whenever the reader first runs that
// far ahead of the workers.
// A pool lasts from scan to scan of a job, so that a run directory's small patients do not make
// and free every batch's texts again.
class ReadPairBatchPool {
 public:
  ReadPairBatchPool(const ReadMatcher& matcher, std::size_t capacity) : m_matcher(&matcher), m_capacity(capacity) {}
  ReadPairBatchPool(const ReadPairBatchPool&) = delete;
  ReadPairBatchPool& operator=(const ReadPairBatchPool&) = delete;

  // Begins another scan, with no batch of the last one in use any more: every batch is free
  // again, in the order it was made, and made over for `matcher`; at most `capacity` are kept.
  void startScan(const ReadMatcher& matcher, std::size_t capacity);

  std::size_t capacity() const { return m_capacity; }
  // A free batch, emptied; nullptr once the pool has been abandoned.
  ReadPairBatch* acquire();
  void release(ReadPairBatch* batch);
  // After a failure: wakes and refuses the reader, so a batch that is never given back
  // cannot keep it waiting.
  void abandon();

 private:
  const ReadMatcher* m_matcher;
  std::size_t m_capacity;
  std::mutex m_mutex;
  std::condition_variable m_released;
  std::vector<std::unique_ptr<ReadPairBatch>> m_batches;
  std::deque<ReadPairBatch*> m_free;  // in the order given back
  bool m_abandoned = false;
};

}  // namespace tavlo
