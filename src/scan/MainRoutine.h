#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "calling/ResultCalc.h"
#include "calling/RunSettings.h"
#include "calling/SummaryForEachPatient.h"
#include "platform/SerialQueue.h"
#include "platform/StopRequest.h"
#include "platform/WorkerPool.h"
#include "scan/FollowedCopies.h"
#include "scan/ReadNames.h"
#include "scan/RunFeedback.h"
#include "scan/UnassignedReadsFile.h"

namespace tavlo {

class ReadMatcher;
class ReadPairBatchPool;

// What one patient's scan needs: its record and the copies of its inputs, how to read them, and
// where to match them.
struct PatientScan {
  // The patient's record, with its own copy of the catalogue: counted, called and summarised.
  SummaryForEachPatient* record = nullptr;
  std::vector<std::string> copyPaths;  // read-1 copy, read-2 copy
  // How messages about the reads' content name them: the patient's input files, which the user
  // has (a copy may never have a name). Empty: the copy paths.
  std::array<std::string, 2> inputNames;
  // When set, the copies are read from here as they are written rather than opened by path,
  // and a failure of the scan is reported only when both copies were made whole.
  FollowedCopies* followedCopies = nullptr;
  // Looked at before every batch.
  platform::StopRequest stop;
  // When the read names of a pair agree.
  ReadNameRule readNameRule = ReadNameRule::exact;
  platform::WorkerPool* workers = nullptr;  // null: the shared pool
};

// One job's analysis of its patients, one at a time: each scan, its calls and summary, and the
// removal of the files it made. Keeps the batches and the removals queue from patient to patient.
class MainRoutine {
 public:
  // `feedback` and `settings` outlive the run.
  MainRoutine(RunFeedback& feedback, const RunSettings& settings);
  ~MainRoutine();
  MainRoutine(const MainRoutine&) = delete;
  MainRoutine& operator=(const MainRoutine&) = delete;

  // Scans the patient's copies into its record, calls and summarises it and removes the
  // temporary files. False when the scan failed (it reported why) or was stopped through
  // `scan.stop`. Either way its unassigned-reads file goes; a failed run's copies stay only where
  // "leaveIntermediateFiles" asks for it, and a stopped run removes them and reports nothing.
  bool execute(const PatientScan& scan);
  // The scan alone: counts the patient's copies into its record. False when it failed (it
  // reported why) or was stopped; its unassigned-reads file then has no name.
  bool prepareSeqR1andR2andCallPickupMatches(const PatientScan& scan);
  // Gives the unassigned-reads file of the last scan its name, replacing an older file there;
  // false, with the reason reported, when it cannot. Until then the file has none, so that a
  // killed run leaves no partial one: execute() names it for a run that succeeded when
  // "leaveFileForFailedToBeAssignedReads" keeps it.
  bool nameUnassignedReads();
  // Waits until the files of the patients so far are gone: a job ends with this. Throws what a
  // removal let escape.
  void waitForRemovals();
  // Lets go of the batches kept from scan to scan; on the job's own thread, as it ends.
  void releaseBatches();
  // Lets go of `files` on the removals queue: closing the last descriptor of a copy that has
  // no name frees its blocks, which waits for the disk as an unlink does.
  void releaseOnRemovals(std::shared_ptr<void> files);

 private:
  void summarizeResult(SummaryForEachPatient& record) const;
  // Removes the copies (unless "leaveIntermediateFiles" keeps them) and the unassigned-reads
  // file (unless "leaveFileForFailedToBeAssignedReads" keeps it) on the removals queue:
  // unlinking large copies waits for the disk, and a job's next patient need not.
  void cleanupFiles(const std::vector<std::string>& copyPaths);
  void removeFilesOfFailedRun(const PatientScan& scan);
  ReadPairBatchPool& batchPoolFor(const ReadMatcher& matcher, const platform::WorkerPool& workers);
  // The last scan's matcher where it searches like one of `domains` would: a large panel takes
  // a while to prepare, and a run directory's patients share their catalogue.
  const ReadMatcher& matcherFor(const MutDomainList& domains);

  RunFeedback& m_feedback;
  const RunSettings& m_settings;
  const ResultCalc m_resultCalc;
  // The last scan's, until it is named or goes.
  std::unique_ptr<UnassignedReadsFile> m_unassignedReads;
  // Kept from scan to scan while the patients' catalogues search alike; before the batches,
  // which refer to it, so that it goes after them.
  std::unique_ptr<ReadMatcher> m_matcher;
  // Kept from scan to scan until the job ends.
  std::unique_ptr<ReadPairBatchPool> m_batchPool;
  // Last, so that it has removed what it holds before the rest of the run goes.
  platform::SerialQueue m_removals{"tavlo.removals"};
};

// Removes a patient's two input copies (read 1 first) and its unassigned-reads file.
void removeWorkingFiles(const std::vector<std::string>& copyPaths);

// "<dir>/<read-1 copy name up to its first _R1_>.failedToBeAssignedReads"
std::string unassignedReadsPathFor(const std::string& read1CopyPath);

}  // namespace tavlo
