// The reading half of a patient's scan: the FASTQ copies cut into batches of whole records for
// the workers, totals at the end.

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/NumberFormat.h"
#include "platform/TaskGroup.h"
#include "scan/BatchMerger.h"
#include "scan/MainRoutine.h"
#include "scan/PickupMatches.h"
#include "scan/ReadMatcher.h"
#include "scan/ReadPairBatch.h"
#include "scan/RecordCutter.h"
#include "scan/ScanMessages.h"

namespace tavlo {

namespace {

void showTotals(RunFeedback& feedback, const SummaryForEachPatient& record) {
  feedback.showField(WindowField::totalNumberOfReads, formatLong(record.totalNumberOfReads));
  feedback.showField(WindowField::readsFailedToBeMapped, formatLong(record.readsFailedToBeMapped));
  feedback.showField(WindowField::readsMapped, formatLong(record.readsMapped));
}

// The domain totals: entry 0 is the normal sequence, the others are mutant sequences.
void setDomainTotals(const MutDomainList& domains) {
  for (const MutDomainPtr& domain : domains) {
    if (domain->mutationMutAr.empty()) continue;
    domain->totalNumberOfMutantReads = 0;
    domain->totalNumberOfNormalReads = domain->mutationMutAr.front()->match;
    for (std::size_t i = 1; i < domain->mutationMutAr.size(); ++i)
      domain->totalNumberOfMutantReads += domain->mutationMutAr[i]->match;
  }
}

// Cuts the next 1000 records of each copy into a batch and hands it to the workers until both
// copies are cut, the scan fails or a stop is asked for (false then). Every batch handed over
// is read, scanned and merged, whatever happens afterwards; a batch that cannot be cut or
// handed over fails the scan.
bool cutAndHandOverBatches(RecordCutter& read1, RecordCutter& read2, ReadPairBatchPool& pool, BatchMerger& merger,
                           platform::TaskGroup& group, const ReadMatcher& matcher, ReadNameRule nameRule,
                           RunFeedback& feedback, const platform::StopRequest& stop) noexcept {
  constexpr std::size_t kLines = kBatchSize * kLinesPerRecord;
  std::uint64_t handedOver = 0;
  ReadPairBatch* batch = nullptr;  // taken from the pool, not yet handed over
  try {
    for (bool more = true; more && !merger.failed() && !group.firstFailure();) {
      if (stop.stopAt(platform::Checkpoint::scanBatch)) return false;
      batch = pool.acquire();
      if (batch == nullptr) return true;  // abandoned after a failure
      read1.cut(batch->read1, kLines);
      read2.cut(batch->read2, kLines);
      more = !(batch->read1.endsFile && batch->read2.endsFile);
      batch->serialNo = handedOver;
      group.async([batch, &matcher, nameRule, &merger, &feedback] {
        pickupMatchesWithCoreSeq(*batch, matcher, nameRule, merger, feedback);
      });
      batch = nullptr;
      ++handedOver;
    }
  } catch (...) {
    if (batch != nullptr) pool.release(batch);
    merger.failOnCurrentException();
  }
  return true;
}

// Scans both open copies on the workers: false when a stop was asked for. A failure, the
// workers' too, is the merger's. On every way out the workers have finished, then the merge
// steps, and the unassigned-reads file and the copies are closed.
bool scanCopies(RecordCutter& read1, RecordCutter& read2, ReadPairBatchPool& pool, BatchMerger& merger,
                platform::WorkerPool& workers, const ReadMatcher& matcher, ReadNameRule nameRule,
                RunFeedback& feedback, const platform::StopRequest& stop) {
  platform::TaskGroup group(workers);
  const bool finished = cutAndHandOverBatches(read1, read2, pool, merger, group, matcher, nameRule, feedback, stop);
  group.wait();
  // Only now: a batch's own failure, met in file order by the merge step, comes first.
  if (const std::exception_ptr failure = group.firstFailure()) merger.failOn(failure);
  merger.drain();
  merger.closeFile();
  read1.close();
  read2.close();
  return finished;
}

}  // namespace

bool MainRoutine::prepareSeqR1andR2andCallPickupMatches(const PatientScan& scan) {
  SummaryForEachPatient& record = *scan.record;
  RunFeedback& feedback = m_feedback;
  FollowedCopies* const followedCopies = scan.followedCopies;
  const std::string read1Path = scan.copyPaths.size() > 0 ? scan.copyPaths[0] : "";
  const std::string read2Path = scan.copyPaths.size() > 1 ? scan.copyPaths[1] : "";
  const std::string& read1Name = scan.inputNames[0].empty() ? read1Path : scan.inputNames[0];
  const std::string& read2Name = scan.inputNames[1].empty() ? read2Path : scan.inputNames[1];
  std::error_code ignored;
  // A copy that failed fails the patient with its own message: what the scan made of its bytes
  // is not reported. A scan that failed of itself stops the copies, rather than wait for them.
  const auto failWith = [followedCopies, &feedback](const std::string& message) {
    if (followedCopies == nullptr || followedCopies->stopForFailedScan() || followedCopies->waitUntilMade())
      feedback.displayError(message);
    return false;
  };
  try {
    record.readsFailedToBeMapped = record.readsMapped = record.totalNumberOfReads = 0;
    feedback.showField(WindowField::readsFailedToBeMapped, formatLong(record.readsFailedToBeMapped));
    feedback.showField(WindowField::readsMapped, formatLong(record.readsMapped));
    feedback.showField(WindowField::totalNumberOfReads, formatLong(record.totalNumberOfReads));
    for (const MutDomainPtr& domain : record.mutDomains)
      for (const MutationPtr& entry : domain->mutationMutAr) entry->match = entry->qualityFailedPairs = 0;
    record.read1Quality = record.read2Quality = {};
    record.hasQualityFigures = true;

    RecordCutter read1;
    RecordCutter read2;
    int read1Error = 0;
    int read2Error = 0;
    if (followedCopies != nullptr) {
      read1.follow(followedCopies->copyOfRead(0));
      read2.follow(followedCopies->copyOfRead(1));
    } else {
      read1Error = read1.open(read1Path) ? 0 : errno;
      read2Error = read2.open(read2Path) ? 0 : errno;
    }
    const std::string unassignedPath = unassignedReadsPathFor(read1Path);
    // Written only for a run that keeps it: a file removed at the end is work for nothing.
    FilePtr unassigned;
    m_unassignedReads.reset();
    if (m_settings.leaveFileForFailedToBeAssignedReads) {
      m_unassignedReads = std::make_unique<UnassignedReadsFile>(unassignedPath);
      unassigned = m_unassignedReads->open();
      if (!unassigned) return failWith(scan_messages::cannotWrite(unassignedPath, m_unassignedReads->failure()));
    }
    if (read1Error != 0 || read2Error != 0) {
      return failWith(read1Error != 0 ? scan_messages::cannotRead(read1Path, read1Error)
                                      : scan_messages::cannotRead(read2Path, read2Error));
    }
    // Open, the copies are read to the end without their names: a run killed from here on
    // leaves no copy behind. (Followed copies are named only when they are kept.)
    if (followedCopies == nullptr && !m_settings.leaveIntermediateFiles) {
      std::filesystem::remove(read1Path, ignored);
      std::filesystem::remove(read2Path, ignored);
    }

    // The matcher and the batches stay for the job's next scan.
    const ReadMatcher& matcher = matcherFor(record.mutDomains);
    platform::WorkerPool& workers = scan.workers != nullptr ? *scan.workers : platform::WorkerPool::shared();
    ReadPairBatchPool& pool = batchPoolFor(matcher, workers);
    BatchMerger merger(record, pool, std::move(unassigned), unassignedPath, read1Name, read2Name);
    if (!scanCopies(read1, read2, pool, merger, workers, matcher, scan.readNameRule, feedback, scan.stop))
      return false;  // stopped: nothing to report
    if (merger.failed()) return failWith(merger.failureMessage());
    // An empty pair would otherwise be called Negative everywhere, as if it had been analysed.
    if (merger.pairsRead() == 0) return failWith(scan_messages::holdNoReads(read1Name, read2Name));
  } catch (...) {
    return failWith(scan_messages::describeCurrentException(read1Name, read2Name));
  }

  setDomainTotals(record.mutDomains);
  record.readsMapped = record.totalNumberOfReads - record.readsFailedToBeMapped;
  showTotals(feedback, record);
  return true;
}

}  // namespace tavlo
