#include "scan/MainRoutine.h"

#include <filesystem>
#include <system_error>

#include "platform/NumberFormat.h"
#include "scan/ReadNames.h"
#include "scan/ReadPairBatch.h"
#include "scan/ScanMessages.h"

namespace tavlo {

MainRoutine::MainRoutine(RunFeedback& feedback, const RunSettings& settings)
    : m_feedback(feedback), m_settings(settings), m_resultCalc(settings.calls) {}

MainRoutine::~MainRoutine() = default;

bool MainRoutine::execute(const PatientScan& scan) {
  SummaryForEachPatient& record = *scan.record;
  m_feedback.showField(WindowField::file1, record.file1);
  m_feedback.showField(WindowField::file2, record.file2);
  bool scanned = prepareSeqR1andR2andCallPickupMatches(scan);
  // A file the run is to keep and cannot name fails the patient, as one it cannot write does.
  if (scanned && m_settings.leaveFileForFailedToBeAssignedReads) scanned = nameUnassignedReads();
  if (!scanned) {
    removeFilesOfFailedRun(scan);
    return false;
  }
  m_feedback.showField(WindowField::totalNumberOfReads, formatLong(record.totalNumberOfReads));
  m_feedback.showField(WindowField::readsMapped, formatLong(record.readsMapped));
  m_feedback.showField(WindowField::readsFailedToBeMapped, formatLong(record.readsFailedToBeMapped));
  summarizeResult(record);
  cleanupFiles(scan.copyPaths);
  return true;
}

bool MainRoutine::nameUnassignedReads() {
  if (!m_unassignedReads || m_unassignedReads->keep()) return true;
  m_feedback.displayError(scan_messages::cannotWrite(m_unassignedReads->path(), m_unassignedReads->failure()));
  return false;
}

void MainRoutine::summarizeResult(SummaryForEachPatient& record) const {
  for (const MutDomainPtr& domain : record.mutDomains) m_resultCalc.calculateResult(*domain);
  m_resultCalc.summarizeResultForPatient(record.patientNo, record.mutDomains, record);
}

void MainRoutine::removeFilesOfFailedRun(const PatientScan& scan) {
  // A stopped run leaves nothing it made; a failed one keeps its copies only when asked to.
  m_unassignedReads.reset();
  const bool stopped = scan.stop.stopRequested();
  // Copies that failed made nothing at the paths: older files there stay, as when a copy fails
  // before any scan.
  if (!stopped && scan.followedCopies != nullptr && !scan.followedCopies->waitUntilMade()) return;
  if (!stopped && m_settings.leaveIntermediateFiles) {
    std::error_code ignored;
    if (!scan.copyPaths.empty()) std::filesystem::remove(unassignedReadsPathFor(scan.copyPaths[0]), ignored);
    return;
  }
  removeWorkingFiles(scan.copyPaths);
}

void MainRoutine::cleanupFiles(const std::vector<std::string>& copyPaths) {
  // Named by now where it is kept; else it goes, and an older file of that name with it.
  const bool unassignedReadsKept = m_unassignedReads && m_unassignedReads->kept();
  // An unnamed file frees its blocks as it closes, which waits for the disk.
  releaseOnRemovals(std::shared_ptr<UnassignedReadsFile>(std::move(m_unassignedReads)));
  std::vector<std::string> files;
  if (!m_settings.leaveIntermediateFiles) files = copyPaths;
  if (!unassignedReadsKept && !copyPaths.empty()) files.push_back(unassignedReadsPathFor(copyPaths[0]));
  m_removals.async([files = std::move(files)] {
    std::error_code ignored;
    for (const std::string& file : files) std::filesystem::remove(file, ignored);
  });
}

void MainRoutine::waitForRemovals() {
  m_removals.sync([] {});
  // A removal that failed (out of memory) fails the job that waits for it.
  if (const std::exception_ptr failure = m_removals.unhandledFailure()) std::rethrow_exception(failure);
}

// The next batchPoolFor() builds a new pool; a reference it returned earlier is invalid from here
// on.
void MainRoutine::releaseBatches() { m_batchPool.reset(); }

const ReadMatcher& MainRoutine::matcherFor(const MutDomainList& domains) {
  if (!m_matcher || !m_matcher->searchesLike(domains)) m_matcher = std::make_unique<ReadMatcher>(domains);
  return *m_matcher;
}

ReadPairBatchPool& MainRoutine::batchPoolFor(const ReadMatcher& matcher, const platform::WorkerPool& workers) {
  const std::size_t capacity = batchesInFlightFor(workers.threadCount());
  if (m_batchPool)
    m_batchPool->startScan(matcher, capacity);
  else
    m_batchPool = std::make_unique<ReadPairBatchPool>(matcher, capacity);
  return *m_batchPool;
}

void MainRoutine::releaseOnRemovals(std::shared_ptr<void> files) {
  m_removals.async([files = std::move(files)]() mutable { files.reset(); });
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
