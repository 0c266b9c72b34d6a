#include "scan/PickupMatches.h"

#include "platform/NumberFormat.h"

namespace tavlo {

namespace {

constexpr std::int64_t kProgressStep = 1000;  // pairs between two progress displays

void scanBatch(ReadPairBatch& batch, const ReadMatcher& matcher) {
  for (std::size_t k = 0; k < batch.pairCount; ++k) {
    const ReadPairSlot& slot = batch.slots[k];
    if (slot.r1Seq.empty() || slot.r2Seq.empty()) continue;
    ++batch.scannedPairs;
    if (matcher.matchPair({slot.r1Seq, slot.r1Qual, slot.r2Seq, slot.r2Qual}, batch.counters, batch.scratch)) continue;
    ++batch.unassignedPairs;
    batch.unassignedText.append(slot.r1Seq).push_back('\n');
    batch.unassignedText.append(slot.r2Seq).push_back('\n');
  }
}

}  // namespace

void pickupMatchesWithCoreSeq(ReadPairBatch& batch, const ReadMatcher& matcher, BatchMerger& merger,
                              RunFeedback& feedback) noexcept {
  try {
    scanBatch(batch, matcher);
  } catch (...) {
    batch.scanFailed = true;
    merger.failOnCurrentException();
  }
  try {
    merger.queueMerge(&batch);  // from here on the batch belongs to the merge step
  } catch (...) {
    merger.failOnCurrentException();
    return;
  }
  try {
    const std::int64_t merged = merger.mergedPairCount();
    if (merged % kProgressStep == 0) {
      feedback.showField(WindowField::totalNumberOfReads, formatLong(merged));
      feedback.showField(WindowField::readsMapped, "0");
      feedback.showField(WindowField::readsFailedToBeMapped, "0");
    }
  } catch (...) {
    merger.failOnCurrentException();
  }
}

}  // namespace tavlo
