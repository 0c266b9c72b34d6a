#include "scan/PickupMatches.h"

#include "platform/NumberFormat.h"
#include "scan/ChunkLineReader.h"
#include "scan/FastqPairReader.h"
#include "scan/QualityCount.h"
#include "scan/ScanMessages.h"

namespace tavlo {

namespace {

constexpr std::int64_t kProgressStep = 1000;  // pairs between two progress displays
// Pairs taken from reading to matching at once: their texts (some 160 KB) are still in the
// processor's cache when they are matched, where a whole batch's are not.
constexpr std::size_t kPairsAtOnce = 128;

// Reads the pairs of the batch's chunks, up to 1000, and notes what ended the reading. Hands the
// slots filled to `onSlotsRead(from, to)`, kPairsAtOnce at a time and the rest at the end; none
// once a record fails, which fails the whole batch.
template <class OnSlotsRead>
void readPairs(ReadPairBatch& batch, ReadNameRule nameRule, const std::string& read1Path,
               const std::string& read2Path, OnSlotsRead&& onSlotsRead) {
  ChunkLineReader read1(batch.read1.text, batch.read1.endsFile, batch.read1.readError);
  ChunkLineReader read2(batch.read2.text, batch.read2.endsFile, batch.read2.readError);
  const auto firstRecordNo = static_cast<std::int64_t>(batch.serialNo * kBatchSize + 1);
  FastqPairReader reader(read1, read1Path, read2, read2Path, nameRule, firstRecordNo);
  const auto noteInputEnd = [&](bool read1GaveEmptyLine) {
    batch.inputEnd.emplace(read1GaveEmptyLine);
    batch.inputEnd->addRead1(read1);
    batch.inputEnd->addRead2(read2);
  };
  std::size_t handedOn = 0;
  while (batch.pairCount < kBatchSize) {
    const auto result = reader.readPair(batch.slots[batch.pairCount], batch.failure);
    if (result == FastqPairReader::Result::pair) {
      if (++batch.pairCount - handedOn < kPairsAtOnce) continue;
      onSlotsRead(handedOn, batch.pairCount);
      handedOn = batch.pairCount;
    } else if (result == FastqPairReader::Result::failure) {
      batch.reading = ReadPairBatch::Reading::failure;
      return;
    } else {
      batch.reading = ReadPairBatch::Reading::inputEnd;
      noteInputEnd(reader.read1GaveEmptyLine());
      onSlotsRead(handedOn, batch.pairCount);
      return;
    }
  }
  // Read 1's chunk is used up: where the file ends too, it ends right after this batch.
  if (batch.read1.endsFile) noteInputEnd(false);
  onSlotsRead(handedOn, batch.pairCount);
}

void prepareRead2(ReadPairBatch& batch, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    reverseComplementSeq(batch.slots[k].r2Seq);
    reverseQual(batch.slots[k].r2Qual);
  }
}

void scanSlots(ReadPairBatch& batch, const ReadMatcher& matcher, std::size_t from, std::size_t to) {
  const PairCounters counters{batch.counters, batch.qualityFailures, &batch.countedEntries};
  for (std::size_t k = from; k < to; ++k) {
    const ReadPairSlot& slot = batch.slots[k];
    addRead(batch.read1Quality, slot.r1Seq, slot.r1Qual);
    addRead(batch.read2Quality, slot.r2Seq, slot.r2Qual);
    if (slot.r1Seq.empty() || slot.r2Seq.empty()) continue;
    ++batch.scannedPairs;
    if (matcher.matchPair({slot.r1Seq, slot.r1Qual, slot.r2Seq, slot.r2Qual}, counters, batch.scratch)) continue;
    batch.unassignedSlots.push_back(static_cast<std::uint16_t>(k));
  }
}

}  // namespace

void pickupMatchesWithCoreSeq(ReadPairBatch& batch, const ReadMatcher& matcher, ReadNameRule nameRule,
                              BatchMerger& merger, RunFeedback& feedback) {
  try {
    // What a failed batch has matched already is of no account: the merge step counts none of it.
    readPairs(batch, nameRule, merger.read1Path(), merger.read2Path(), [&](std::size_t from, std::size_t to) {
      prepareRead2(batch, from, to);
      scanSlots(batch, matcher, from, to);
    });
  } catch (...) {  // the batch is merged all the same: its failure counts in file order
    batch.reading = ReadPairBatch::Reading::failure;
    batch.failure = scan_messages::describeCurrentException(merger.read1Path(), merger.read2Path());
  }
  merger.queueMerge(&batch);  // from here on the batch belongs to the merge step
  const std::int64_t merged = merger.mergedPairCount();
  if (merged % kProgressStep == 0) {
    feedback.showField(WindowField::totalNumberOfReads, formatLong(merged));
    feedback.showField(WindowField::readsMapped, "0");
    feedback.showField(WindowField::readsFailedToBeMapped, "0");
  }
}

}  // namespace tavlo
