#pragma once

#include "scan/BatchMerger.h"
#include "scan/ReadMatcher.h"
#include "scan/ReadNames.h"
#include "scan/ReadPairBatch.h"
#include "scan/RunFeedback.h"

namespace tavlo {

// Reads the pairs of the batch's chunks and turns read 2 into read 1's orientation; counts
// every pair that has both sequences for the first fitting entry of each domain tried, into
// the batch's own counters; collects the pairs that fit nothing as unassigned text; queues
// the merge step; then shows the pairs merged so far when they make a whole number of
// thousands. Runs on a worker, once per batch. A failure to read or scan the batch is noted in
// it, and the merge step takes it in any case; what fails once the batch is handed over (the
// progress display) is thrown, for the scan's task group to keep.
// `nameRule` says when the two read names of a pair agree.
void pickupMatchesWithCoreSeq(ReadPairBatch& batch, const ReadMatcher& matcher, ReadNameRule nameRule,
                              BatchMerger& merger, RunFeedback& feedback);

}  // namespace tavlo
