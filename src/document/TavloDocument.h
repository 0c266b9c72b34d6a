#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "calling/RunProvenance.h"
#include "document/DocumentWindow.h"
#include "document/RunDirectoryScan.h"
#include "platform/Inflater.h"
#include "platform/MainThread.h"
#include "platform/PlainValue.h"
#include "platform/Preferences.h"
#include "platform/SerialQueue.h"
#include "platform/StopRequest.h"
#include "platform/WorkerPool.h"
#include "scan/ReadNames.h"
#include "scan/RunFeedback.h"

namespace tavlo {

class MainRoutine;
class PatientCopies;

// The type name under which result documents are opened; every other type name is FASTQ input.
inline constexpr std::string_view kResultDocumentTypeName = "TAVLOFile";
// The type name of FASTQ input.
inline constexpr std::string_view kFastqTypeName = "FASTQFile";

// The commands whose availability the document decides.
enum class DocumentAction {
  saveTAVLOFile,     // save the results as a result document
  makeSummaryTable,  // the one-line-per-patient summary table
  saveDocument,      // the platform's standard document commands: never available
  saveDocumentAs,
  revertDocumentToSaved,
  printDocument,
};

// One analysis window's document: the opened FASTQ pair (or result document), its analysis
// run, its window controller, and the single-patient and directory analysis jobs. Everything
// but displayError/showField is called on the main thread.
class TavloDocument final : public RunFeedback, public std::enable_shared_from_this<TavloDocument> {
 public:
  // Creates a document with its two job queues and its run, after reading the catalogue at
  // `cataloguePath`. Null, with a message naming the problem, when the catalogue is unusable;
  // no analysis can start then. `mainThread` runs the window and `preferences` is the store
  // the document, its run and its window read; both outlive the document.
  [[nodiscard]] static std::shared_ptr<TavloDocument> create(platform::MainThread& mainThread,
                                                             platform::Preferences& preferences,
                                                             const std::filesystem::path& cataloguePath,
                                                             std::string& message);
  // Stops a job at its next batch or copy block, waits for it and ends the queues.
  ~TavloDocument() override;
  TavloDocument(const TavloDocument&) = delete;
  TavloDocument& operator=(const TavloDocument&) = delete;

  // Opens `path` as the type `typeName`. FASTQ input: finds the partner file beside it and
  // records the pair; when there is none, shows "Files are not paired or incompatible." through
  // `alerts` and answers false (the document is then to be discarded).
  [[nodiscard]] bool readFromURL(const std::filesystem::path& path, std::string_view typeName,
                                 AlertPresenter& alerts);

  // Closes the document's window and returns at once. A job under way stops at its next batch
  // or copy block, removes the working copies and partial files it made and reports nothing
  // more; no completion reaches the window. The document and its parts stay alive until the
  // job has ended, and `whenRunEnded` (if given) is then called on the main thread, which must
  // keep running until then. Nothing can be started on a closed document; closing it again
  // does nothing.
  void close(std::function<void()> whenRunEnded = {});

  // Records `dir` as the folder of a directory analysis, with no pair opened in it (a run
  // folder given as such, as the command-line tool allows).
  void openRunDirectory(const std::filesystem::path& dir);

  // Makes the input copies and the unassigned-reads files of later jobs in `dir` instead of
  // beside the inputs, which are then only read (empty: beside the inputs). Set it while no
  // job runs.
  void setWorkingDirectory(const std::filesystem::path& dir) { m_workingDirectory = dir.string(); }

  // The worker threads later scans match their batches on (by default the process-wide pool);
  // `workers` outlives the document. Set it while no job runs.
  void setWorkers(platform::WorkerPool& workers);

  // The rule by which later scans check that the two read names of a pair agree (by default
  // they must be equal). Set it while no job runs.
  void setReadNameRule(ReadNameRule rule);

  // Gives the document its window, made by `makeWindow` (replacing an earlier one). The first
  // one's error log gets the catalogue's range warnings.
  DocumentWindow& makeWindowControllers(const DocumentWindowFactory& makeWindow);
  DocumentWindow* windowController() const { return m_windowController.get(); }

  // The analysis jobs. Each answers true when it started a job: the controls are disabled and
  // the window's view gets jobFinished() exactly once when it ends. False (nothing happens)
  // without a window controller or while the analyze buttons are disabled: a job is running or
  // the document shows a result document; analyze() also without an opened pair.
  bool analyze();
  bool analyzeAll();
  void disableControles();
  void enableControles();

  // Run feedback, callable from any thread; handed to the main thread in order, never waiting.
  void displayError(const std::string& message) override;
  void showField(WindowField field, const std::string& text) override;

  // A cancel request for a running directory job: the patient under way completes, later
  // patients are skipped. Cleared when the next directory job starts.
  void setCancelOperationFlag(bool value) { m_cancelOperationFlag.store(value); }
  bool cancelOperationFlag() const { return m_cancelOperationFlag.load(); }

  // The save command without its panel: archives the results at once, with the provenance of
  // the last job, and writes them to `path` atomically. False with a message when they could not
  // be saved. (A front end with a save panel archives with prepareResultDocument() before showing it.)
  [[nodiscard]] bool saveTAVLOFile(const std::filesystem::path& path, std::string& message);

  // How the front end names itself in the provenance of this document's jobs: the program, its
  // version, its command line, and the preference keys whose defaults it stored at its start
  // (nothing was stored under them before).
  void setProvenanceOrigin(std::string program, std::string version, std::vector<std::string> commandLine,
                           std::set<std::string, std::less<>> defaultedKeys);
  // The provenance of the job that ended last (program, times, catalogue and its SHA-256, the
  // preferences as read, each patient's inputs and a failed one's messages); none before a job
  // has ended.
  const platform::PlainValue* runProvenance() const { return m_runProvenance ? &*m_runProvenance : nullptr; }

  // The two clipboard texts (the caller puts them on the clipboard): the report of the rows
  // selected in the patient list, and the summary table of every patient.
  std::string copy() const;
  std::string makeSummaryTable() const;
  // Whether a command is available.
  bool validateUserInterfaceItem(DocumentAction action) const;
  // Opens the result detail popover for row `row` (-1 for none) of a result table.
  void doubleClickAction(TableId table, std::int64_t row);

  // Which lanes of a sample both jobs analyse: lane L001 alone (the default; the directory job
  // notes files of other lanes), or every lane as one patient, a sample whose lanes do not pair
  // up then failing. Set it while no job runs.
  void setAnalysedLanes(AnalysedLanes lanes) { m_analysedLanes = lanes; }
  AnalysedLanes analysedLanes() const { return m_analysedLanes; }
  // With a sample number, the directory job takes that sample of the folder alone, as it would
  // take it among all the others (0, the default: every sample). Set it while no job runs.
  void setOnlySampleNo(std::int64_t sampleNo) { m_onlySampleNo = sampleNo; }

  const std::string& file1() const { return m_file1; }
  const std::string& file2() const { return m_file2; }
  const std::string& fastqFileDir() const { return m_fastqFileDir; }
  // The type name the document was opened under.
  const std::string& fileType() const { return m_fileType; }
  bool canMakeSummaryTable() const { return m_canMakeSummaryTable; }
  void setCanMakeSummaryTable(bool value) { m_canMakeSummaryTable = value; }
  MainRoutine& mainRoutine() const { return *m_mainRoutine; }
  platform::MainThread& mainThread() const { return *m_mainThread; }
  platform::Preferences& preferences() const { return *m_preferences; }

  // Called on the directory job's queue when a patient's task begins its work (after the
  // cancel check), with the patient's sample number. For progress reporting and tests; set it
  // while no job runs.
  void setPatientTaskObserver(std::function<void(std::int64_t sampleNo)> observer) {
    m_patientTaskObserver = std::move(observer);
  }
  // Called on a job's thread at each of its checkpoints (every copy block and every scan batch),
  // before it looks whether to stop; tests hold a job there. Set it while no job runs.
  void setCheckpointObserver(platform::StopRequest::Observer observer) { m_checkpointObserver = std::move(observer); }
  // How a patient's inputs are read: whether the scan follows the copies as they are written
  // or starts once both are made, and by which inflater. The results are the same either way.
  struct InputReading {
    bool followCopies = true;
    platform::InflateEngine engine = platform::preferredInflateEngine();
  };
  void setInputReading(InputReading reading) { m_inputReading = reading; }

 private:
  TavloDocument(platform::MainThread& mainThread, platform::Preferences& preferences);

  bool readFastqFromURL(const std::filesystem::path& path, AlertPresenter& alerts);
  bool readResultDocumentFromURL(const std::filesystem::path& path, AlertPresenter& alerts);
  bool canStartJob() const;
  // Where a job makes its input copies: the working directory, or beside the inputs.
  const std::string& copyFolder() const { return m_workingDirectory.empty() ? m_fastqFileDir : m_workingDirectory; }
  void startNewPatientList();
  // Runs the scan; false when it failed, with `failure` set when it stopped on an exception.
  bool executeRun(std::string& failure);
  // Scans a patient's working copies as they are written (once they are made, where the copies
  // are not followed). False when a copy or the scan failed, said in the error log, or the job
  // was stopped, which leaves nothing behind.
  bool copyAndScan(std::shared_ptr<PatientCopies> copies, const std::string& file1,
                   std::vector<std::string>& copyPaths, const platform::StopRequest& stop);
  std::shared_ptr<PatientCopies> startCopies(const std::string& copyDir, const std::string& dir,
                                             const std::vector<LaneFiles>& lanes,
                                             const platform::StopRequest& stop) const;
  std::vector<LaneFiles> lanesToCopy(const RunDirectoryPatient& patient) const;
  // A run directory's next patient's copies are begun as the patient before it begins, so that
  // its scan finds them well ahead; its task takes them, and anything else finds them discarded.
  void beginCopiesAhead(const RunDirectoryPatient& patient, const platform::StopRequest& stop) noexcept;
  std::shared_ptr<PatientCopies> takeCopiesAhead(const std::string& read1Name);
  // A record in progress made from the run's catalogue on the main thread; none when its copy
  // of the catalogue cannot be made, which is reported as the failure of `patientNo`.
  SummaryForEachPatientPtr newRecordInProgress(const std::string& patientNo);
  // Tells the window, in order with the run's feedback, how far the patient has got.
  void showProgress(PatientProgress::Phase phase, const std::string& file1, std::int64_t inputBytes = 0);
  // Logs the failure's message and tells the window. Main thread.
  void reportPatientFailure(const PatientFailure& failure);
  // A job begins: its start time, no failure yet.
  void beginJob();
  // enableControles, records the job's provenance, then tells the window's view the job has ended.
  void finishJob();
  void runPatientTask(const RunDirectoryPatient& patient, const std::optional<RunDirectoryPatient>& next, bool isLast,
                      const platform::StopRequest& stop);
  // The stop request for the next job: set by close() and by the destructor.
  platform::StopRequest stopRequestForJob() const;
  // Runs `action` with the window controller on the main thread, if the document and its
  // window still exist by then.
  void onMainThread(std::function<void(TavloDocument&, DocumentWindow&)> action);

  platform::MainThread* m_mainThread;  // outlives every document
  platform::Preferences* m_preferences;  // outlives every document
  std::string m_file1;
  std::string m_file2;
  std::string m_fastqFileDir;
  std::string m_workingDirectory;
  std::string m_fileType;
  bool m_canMakeSummaryTable = false;
  AnalysedLanes m_analysedLanes = AnalysedLanes::first;
  std::int64_t m_onlySampleNo = 0;
  std::atomic<bool> m_cancelOperationFlag{false};
  std::function<void(std::int64_t)> m_patientTaskObserver;
  platform::StopRequest::Observer m_checkpointObserver;
  InputReading m_inputReading;
  std::stop_source m_stopSource;
  std::function<void()> m_whenRunEnded;  // main thread only
  bool m_closed = false;
  std::vector<std::string> m_catalogueWarnings;  // for the error log of the first window
  // The messages logged since the last patient of a job ended, without line ends: a failed
  // patient's own. Main thread only.
  std::vector<std::string> m_messagesOfPatientUnderWay;
  // What the provenance of the job under way is made from. Main thread only.
  RunProvenance m_provenanceOrigin;
  std::set<std::string, std::less<>> m_defaultedPreferenceKeys;
  std::filesystem::path m_cataloguePath;
  std::chrono::system_clock::time_point m_jobStart;
  std::vector<PatientFailure> m_jobFailures;
  std::optional<platform::PlainValue> m_runProvenance;
  // The copies a directory job has begun for its next patient.
  struct CopiesAhead {
    std::string read1Name;
    std::shared_ptr<PatientCopies> copies;
  };
  std::mutex m_copiesAheadMutex;
  std::optional<CopiesAhead> m_copiesAhead;
  std::unique_ptr<MainRoutine> m_mainRoutine;
  std::unique_ptr<DocumentWindow> m_windowController;
  // Declared last so that they end first: their tasks use the run and the controller.
  std::unique_ptr<platform::SerialQueue> m_dispatchSerialQueueForAnalyzeAll;
  std::unique_ptr<platform::SerialQueue> m_dispatchSerialQueueForAnalyze;
};

}  // namespace tavlo
