#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calling/RunSettings.h"
#include "catalogue/Catalogue.h"
#include "document/JobListener.h"
#include "document/RunDirectoryScan.h"
#include "document/SampleSheet.h"
#include "platform/Inflater.h"
#include "platform/StopRequest.h"
#include "platform/WorkerPool.h"
#include "scan/MainRoutine.h"
#include "scan/ReadNames.h"

namespace tavlo {

class PatientCopies;

// How a patient's inputs are read: whether the scan follows the copies as they are written or
// starts once both are made, and by which inflater. The results are the same either way.
struct InputReading {
  bool followCopies = true;
  platform::InflateEngine engine = platform::preferredInflateEngine();
};

// Everything a job is run with, fixed when it starts.
struct JobOptions {
  platform::WorkerPool* workers = &platform::WorkerPool::shared();  // outlives the job
  ReadNameRule readNameRule = ReadNameRule::exact;
  AnalysedLanes lanes = AnalysedLanes::first;
  // With a sample number, a directory job takes that sample of the folder alone, as it would
  // take it among all the others (0: every sample).
  std::int64_t onlySampleNo = 0;
  // The sample sheet that names the patients; empty: the one findSampleSheet finds for the
  // job's folder, if any.
  std::string sampleSheetPath;
  // Where the input copies and unassigned-reads files are made; empty: beside the inputs.
  std::string workingDirectory;
  InputReading inputReading;
  platform::StopRequest stop;
  RunSettings settings;
  // Tests only: called on the job's thread as each patient of a directory job begins its work.
  std::function<void(std::int64_t sampleNo)> patientBegun;
};

// One patient as a job takes it up: its files in the folder of the job.
struct JobPatient {
  std::int64_t sampleNo = 0;  // 0 for the patient of a single-patient job
  std::string read1Name;
  std::string read2Name;
  std::vector<LaneFiles> lanes;  // every lane of the sample, when every lane is read
  bool hasFilesOfOtherLanes = false;
  std::vector<std::string> pairsNotAnalysed;  // other pairs of its sample number
};

// One analysis job from its start to its end: its patients, one after the other, each copied,
// scanned, called, summarised and cleaned up by one pipeline, the next patient's copies begun
// while the one before it is scanned. It tells its listener of everything on its own thread;
// its stop request is the one way to stop it.
class AnalysisJob final : private RunFeedback {
 public:
  // `catalogue` is shared by every patient; `listener` outlives the job.
  AnalysisJob(std::shared_ptr<const Catalogue> catalogue, JobOptions options, std::string folder,
              std::vector<JobPatient> patients, JobListener& listener);
  ~AnalysisJob() override;
  AnalysisJob(const AnalysisJob&) = delete;
  AnalysisJob& operator=(const AnalysisJob&) = delete;

  // Analyses every patient, then tells the listener the job has ended (unless it was stopped
  // now, when nothing more is told); on the job's own thread. Nothing escapes it: a failure
  // fails the patient under way, or ends the job with a message.
  void run() noexcept;

 private:
  void analyseEveryPatient();
  // Reads the job's sample sheet, if it has one, and notes what it says of the job's patients.
  void takeUpSampleSheet();
  PatientOutcome analysePatient(const JobPatient& patient, const JobPatient* next);
  // Says what ended the job early, unless it was stopped.
  void reportJobFailure(const std::exception_ptr& failure) noexcept;
  // Copies and scans the patient into `record`, and tells how the copies found its two files;
  // messages name the reads by `inputNames`. False when a copy or the scan failed, said in the
  // error log, or the job was stopped, which leaves nothing behind.
  bool copyAndScan(std::shared_ptr<PatientCopies> copies, SummaryForEachPatient& record,
                   std::array<std::string, 2> inputNames, std::vector<RunProvenance::InputFile>& inputsRead);
  // How messages name a patient's two reads: each read's input files, lane by lane.
  std::array<std::string, 2> messageNames(const std::vector<LaneFiles>& lanes) const;
  std::shared_ptr<PatientCopies> startCopies(const std::vector<LaneFiles>& lanes) const;
  std::vector<LaneFiles> lanesToCopy(const JobPatient& patient) const;
  // Why a patient is failed before any copy (its lanes do not pair up, or read 2 is read 1);
  // empty when it can be analysed. The pipeline and the copies begun ahead both ask it.
  std::string refusalOf(const JobPatient& patient) const;
  // Why a patient read on every lane cannot be analysed; empty when it can.
  std::string unpairedLanesReason(const JobPatient& patient) const;
  // Why a patient whose read 2 is its read 1 (the same device and inode) cannot be analysed;
  // empty when every lane's two files are two files.
  std::string sameFileReason(const std::vector<LaneFiles>& lanes) const;
  // A run directory's next patient's copies are begun as the patient before it begins, so that
  // its scan finds them well ahead; its pipeline takes them, and anything else discards them.
  void beginCopiesAhead(const JobPatient& patient);
  std::shared_ptr<PatientCopies> takeCopiesAhead(const std::string& read1Name);
  void discardCopiesAhead();
  const std::string& copyFolder() const;
  std::string inputPath(const std::string& name) const;

  // Run feedback of the scan, handed on to the listener.
  void displayError(const std::string& message) override;
  void showField(WindowField field, const std::string& text) override;

  std::shared_ptr<const Catalogue> m_catalogue;
  JobOptions m_options;
  std::string m_folder;
  std::vector<JobPatient> m_patients;
  JobListener& m_listener;
  struct CopiesAhead {
    std::string read1Name;
    std::shared_ptr<PatientCopies> copies;
  };
  std::optional<CopiesAhead> m_copiesAhead;  // job thread only
  std::optional<SampleSheet> m_sampleSheet;
  MainRoutine m_mainRoutine;
};

// The patients of a run directory's entry `names`, as a directory job takes them: every
// sample number, or `onlySampleNo` alone when it is not 0.
std::vector<JobPatient> jobPatientsOfRunDirectory(const std::vector<std::string>& names, AnalysedLanes lanes,
                                                  std::int64_t onlySampleNo);

}  // namespace tavlo
