/*
 * Takes one patient from input to results: scan the pair, name the unassigned-reads file where the
 * preferences ask for it, calculate each domain, then summarize. A scan or naming that fails, or
 * an exception from the scan, goes through removeFilesOfFailedRun() instead, and no result is
 * calculated. After a successful run the file deletions are handed to the removals queue, which
 * waitForRemovals() waits for. The batch pool outlasts a scan and is reused by the next until
 * releaseBatches().
 */
#include "scan/MainRoutine.h"

#include <filesystem>
#include <system_error>

#include "calling/PreferenceTable.h"
#include "platform/NumberFormat.h"
#include "scan/ReadNames.h"
#include "scan/ReadPairBatch.h"
#include "scan/ScanMessages.h"

namespace tavlo {

// The document, preferences and workers are kept as pointers, so they must outlive this object.
MainRoutine::MainRoutine(RunFeedback& mainDocument, platform::Preferences& preferences, MutDomainList mutDomains,
                         platform::WorkerPool& workers)
    : resultCalc(preferences),
      mutDomains(std::move(mutDomains)),
      mainDocument(&mainDocument),
      preferences(&preferences),
      workers(&workers) {
  // Needs this->: the parameter of the same name hides the member and has already been moved from.
  summaryForEachPatient = SummaryForEachPatient::initWithMutDomains(this->mutDomains);
}

MainRoutine::~MainRoutine() = default;

bool MainRoutine::execute() {
  const SummaryForEachPatient& record = *summaryForEachPatient;
  mainDocument->showField(WindowField::file1, record.file1);
  mainDocument->showField(WindowField::file2, record.file2);
  bool scanned = false;
  try {
    scanned = prepareSeqR1andR2andCallPickupMatches();
  } catch (...) {
    // Cleans up before the exception goes on to the caller, who gets it unchanged.
    removeFilesOfFailedRun();
    throw;
  }
  // A file the run is to keep and cannot name fails the patient, as one it cannot write does.
  if (scanned && keepsUnassignedReads()) scanned = nameUnassignedReads();
  if (!scanned) {
    removeFilesOfFailedRun();
    return false;
  }
  mainDocument->showField(WindowField::totalNumberOfReads, formatLong(record.totalNumberOfReads));
  mainDocument->showField(WindowField::readsMapped, formatLong(record.readsMapped));
  mainDocument->showField(WindowField::readsFailedToBeMapped, formatLong(record.readsFailedToBeMapped));
  summarizeResult();
  cleanupFiles();
  return true;
}

bool MainRoutine::nameUnassignedReads() {
  // Without a file object there is nothing to name, which counts as success.
  if (!m_unassignedReads || m_unassignedReads->keep()) return true;
  mainDocument->displayError(scan_messages::cannotWrite(m_unassignedReads->path(), m_unassignedReads->failure()));
  return false;
}

void MainRoutine::summarizeResult() {
  SummaryForEachPatient& record = *summaryForEachPatient;
  for (const MutDomainPtr& domain : record.mutDomains) resultCalc.calculateResult(*domain);
  resultCalc.summarizeResultForPatient(record.patientNo, record.mutDomains, record);
}

bool MainRoutine::keepsCopies() const {
  return preference::readBoolean(*preferences, preference::kLeaveIntermediateFiles);
}

bool MainRoutine::keepsUnassignedReads() const {
  return preference::readBoolean(*preferences, preference::kLeaveFileForFailedToBeAssignedReads);
}

// The stop request is tested before waitUntilMade(), so a stopped run goes straight to deleting
// and does not wait for copies still being written.
void MainRoutine::removeFilesOfFailedRun() {
  // A stopped run leaves nothing it made; a failed one keeps its copies only when asked to.
  m_unassignedReads.reset();
  // Copies that failed made nothing at the paths: older files there stay, as when a copy fails
  // before any scan.
  if (!stopRequest.stopRequested() && followedCopies != nullptr && !followedCopies->waitUntilMade()) return;
  if (!stopRequest.stopRequested() && keepsCopies()) {
    // The error code keeps a failed deletion from throwing, which could replace the exception
    // execute() is passing on.
    std::error_code ignored;
    if (!expandedTemporaryFilesFullPathAr.empty())
      std::filesystem::remove(unassignedReadsPathFor(expandedTemporaryFilesFullPathAr[0]), ignored);
    return;
  }
  removeWorkingFiles(expandedTemporaryFilesFullPathAr);
}

// Whether the file was kept is read first, because the move into the release task empties
// m_unassignedReads. With the copies and the unassigned reads both kept, the list stays empty and
// nothing is deleted.
void MainRoutine::cleanupFiles() {
  // Named by now where it is kept; else it goes, and an older file of that name with it.
  const bool unassignedReadsKept = m_unassignedReads && m_unassignedReads->kept();
  // An unnamed file frees its blocks as it closes, which waits for the disk.
  releaseOnRemovals(std::shared_ptr<UnassignedReadsFile>(std::move(m_unassignedReads)));
  std::vector<std::string> files;
  if (!keepsCopies()) files = expandedTemporaryFilesFullPathAr;
  if (!unassignedReadsKept && !expandedTemporaryFilesFullPathAr.empty())
    files.push_back(unassignedReadsPathFor(expandedTemporaryFilesFullPathAr[0]));
  // The task owns its list of paths, so it does not depend on the record or on this call's locals.
  removals.async([files = std::move(files)] {
    std::error_code ignored;
    for (const std::string& file : files) std::filesystem::remove(file, ignored);
  });
}

void MainRoutine::waitForRemovals() {
  removals.sync([] {});
}

// The next batchPoolFor() builds a new pool; a reference it returned earlier is invalid from here
// on.
void MainRoutine::releaseBatches() { m_batchPool.reset(); }

ReadPairBatchPool& MainRoutine::batchPoolFor(const ReadMatcher& matcher) {
  const std::size_t capacity = batchesInFlightFor(workers->threadCount());
  if (m_batchPool)
    m_batchPool->startScan(matcher, capacity);
  else
    m_batchPool = std::make_unique<ReadPairBatchPool>(matcher, capacity);
  return *m_batchPool;
}

// A shared_ptr<void> still destroys the object as its original type. The caller must move in its
// last reference, or the reset inside the task frees nothing.
void MainRoutine::releaseOnRemovals(std::shared_ptr<void> files) {
  removals.async([files = std::move(files)]() mutable { files.reset(); });
}

// The first path must be read 1's copy, since the name of the unassigned-reads file is derived
// from it.
void removeWorkingFiles(const std::vector<std::string>& copyPaths) {
  std::error_code ignored;
  for (const std::string& copy : copyPaths) std::filesystem::remove(copy, ignored);
  if (!copyPaths.empty()) std::filesystem::remove(unassignedReadsPathFor(copyPaths[0]), ignored);
}

// Drops the name from the marker on: with a marker M, dir/p7Mx gives
// dir/p7.failedToBeAssignedReads. A name without the marker is kept whole, since find() then gives
// npos.
std::string unassignedReadsPathFor(const std::string& read1CopyPath) {
  const std::filesystem::path copy(read1CopyPath);
  const std::string name = copy.filename().string();
  const std::string stem = name.substr(0, name.find(kRead1Marker));
  return (copy.parent_path() / (stem + ".failedToBeAssignedReads")).string();
}

}  // namespace tavlo
