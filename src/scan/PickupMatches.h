#pragma once

#include "scan/BatchMerger.h"
#include "scan/ReadMatcher.h"
#include "scan/ReadPairBatch.h"
#include "scan/RunFeedback.h"

namespace tavlo {

// Counts every pair of the batch that has both sequences for the first fitting entry of each
// domain tried, into the batch's own counters; collects the pairs that fit nothing as
// unassigned text; queues the merge step; then shows the pairs merged so far when they make
// a whole number of thousands. Runs on a worker, once per batch; never throws: a failure
// goes to the merger, and the batch is merged (as empty) in any case.
void pickupMatchesWithCoreSeq(ReadPairBatch& batch, const ReadMatcher& matcher, BatchMerger& merger,
                              RunFeedback& feedback) noexcept;

}  // namespace tavlo
