#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calling/MainMutDictionary.h"
#include "calling/ResultCalc.h"
#include "calling/SummaryForEachPatient.h"
#include "catalogue/MutDomain.h"
#include "platform/Preferences.h"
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

// A document's analysis run: the catalogue, the record in progress, the finished patient
// records and the paths of the current input copies. execute() analyses one patient.
class MainRoutine {
 public:
  // The document reads the catalogue before it makes its run, so that a missing catalogue
  // stops it with a message. `mainDocument` owns the run and outlives it, as does `preferences`,
  // which the run and its ResultCalc read at every use.
  MainRoutine(RunFeedback& mainDocument, platform::Preferences& preferences, MutDomainList mutDomains,
              platform::WorkerPool& workers = platform::WorkerPool::shared());
  ~MainRoutine();
  MainRoutine(const MainRoutine&) = delete;
  MainRoutine& operator=(const MainRoutine&) = delete;

  // Scans the current input copies into the record in progress, calls and summarises it
  // and removes the temporary files. False when the scan failed (it reported why) or was
  // stopped through `stopRequest`. Either way its unassigned-reads file goes; a failed run's
  // copies stay only where "leaveIntermediateFiles" asks for it, and a stopped run removes
  // them and reports nothing.
  bool execute();
  // Gives the unassigned-reads file of the last scan its name, replacing an older file there;
  // false, with the reason reported, when it cannot. Until then the file has none, so that a
  // killed run leaves no partial one: execute() names it for a run that succeeded when
  // "leaveFileForFailedToBeAssignedReads" keeps it.
  bool nameUnassignedReads();
  void summarizeResult();
  // Removes the copies (unless "leaveIntermediateFiles" keeps them) and the unassigned-reads
  // file (unless "leaveFileForFailedToBeAssignedReads" keeps it) on the removals queue:
  // unlinking large copies waits for the disk, and a job's next patient need not.
  void cleanupFiles();
  // Waits until the files given to cleanupFiles() so far are gone: a job ends with this.
  void waitForRemovals();
  // Lets go of the batches kept from scan to scan; on the job's own thread, as it ends.
  void releaseBatches();
  // Lets go of `files` on the removals queue: closing the last descriptor of a copy that has
  // no name frees its blocks, which waits for the disk as an unlink does.
  void releaseOnRemovals(std::shared_ptr<void> files);
  bool prepareSeqR1andR2andCallPickupMatches();

  std::vector<SummaryForEachPatientPtr> summaryForEachPatientMutAr;
  std::int64_t selectedPatientRowNo = -1;
  MainMutDictionary mainMutDictionary;  // root of the result document saved or opened last
  SummaryForEachPatientPtr summaryForEachPatient;
  ResultCalc resultCalc;
  std::vector<std::string> expandedTemporaryFilesFullPathAr;  // read-1 copy, read-2 copy
  // When set, the copies are read from here as they are written rather than opened by path,
  // and a failure of the scan is reported only when both copies were made whole.
  FollowedCopies* followedCopies = nullptr;
  MutDomainList mutDomains;
  RunFeedback* mainDocument;
  platform::Preferences* preferences;
  platform::WorkerPool* workers;
  // Looked at before every batch of a scan; set by the job before execute().
  platform::StopRequest stopRequest;
  // When the read names of a pair agree.
  ReadNameRule readNameRule = ReadNameRule::exact;
  // Last, so that it has removed what it holds before the rest of the run goes.
  platform::SerialQueue removals{"tavlo.removals"};

 private:
  bool keepsCopies() const;
  bool keepsUnassignedReads() const;
  ReadPairBatchPool& batchPoolFor(const ReadMatcher& matcher);
  void removeFilesOfFailedRun();

  // The last scan's, until it is named or goes.
  std::unique_ptr<UnassignedReadsFile> m_unassignedReads;
  // Kept from scan to scan until the job ends.
  std::unique_ptr<ReadPairBatchPool> m_batchPool;
};

// Removes a patient's two input copies (read 1 first) and its unassigned-reads file.
void removeWorkingFiles(const std::vector<std::string>& copyPaths);

// "<dir>/<read-1 copy name up to its first _R1_>.failedToBeAssignedReads"
std::string unassignedReadsPathFor(const std::string& read1CopyPath);

}  // namespace tavlo
