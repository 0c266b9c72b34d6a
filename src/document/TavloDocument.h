#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calling/RunProvenance.h"
#include "calling/RunSettings.h"
#include "catalogue/Catalogue.h"
#include "document/AnalysisJob.h"
#include "document/DocumentResults.h"
#include "document/DocumentWindow.h"
#include "document/JobListener.h"
#include "platform/MainThread.h"
#include "platform/PlainValue.h"
#include "platform/Preferences.h"
#include "platform/SerialQueue.h"
#include "platform/StopRequest.h"

namespace tavlo {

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

// Tests only: where they hold a job, on the job's own thread.
struct JobHooks {
  platform::StopRequest::Observer atCheckpoint;  // every copy block and scan batch
  std::function<void(std::int64_t sampleNo)> atPatient;  // a directory job's patient begins
};

// One analysis window's document: the opened FASTQ pair (or result document), its results, its
// window, and the analysis jobs it starts. Everything is called on the main thread; the jobs
// run on a thread of the document's own and tell it what happens, which it records in its
// results and hands on to its window and its other listeners.
class TavloDocument final : public std::enable_shared_from_this<TavloDocument> {
 public:
  // Creates a document after reading the catalogue at `cataloguePath`. Null, with a message
  // naming the problem, when the catalogue is unusable. `mainThread` runs the window and
  // `preferences` is the store the document and its window read; both outlive the document.
  [[nodiscard]] static std::shared_ptr<TavloDocument> create(platform::MainThread& mainThread,
                                                             platform::Preferences& preferences,
                                                             const std::filesystem::path& cataloguePath,
                                                             std::string& message);
  // Stops a job at its next batch or copy block and waits for it.
  ~TavloDocument();
  TavloDocument(const TavloDocument&) = delete;
  TavloDocument& operator=(const TavloDocument&) = delete;

  // Opens `path` as the type `typeName`. FASTQ input: finds the partner file beside it and
  // records the pair; when there is none, shows "Files are not paired or incompatible." through
  // `alerts` and answers false (the document is then to be discarded).
  [[nodiscard]] bool readFromURL(const std::filesystem::path& path, std::string_view typeName,
                                 AlertPresenter& alerts);

  // Closes the document's window and returns at once. A job under way stops at its next batch
  // or copy block, removes the working copies and partial files it made and reports nothing
  // more. The document and its parts stay alive until the job has ended, and `whenRunEnded`
  // (if given) is then called on the main thread, which must keep running until then. Nothing
  // can be started on a closed document; closing it again does nothing.
  void close(std::function<void()> whenRunEnded = {});

  // Records `dir` as the folder of a directory analysis, with no pair opened in it (a run
  // folder given as such, as the command-line tool allows).
  void openRunDirectory(const std::filesystem::path& dir);

  // What later jobs are run with: workers, read-name rule, lanes, sample filter, working folder
  // and input reading. Change it while no job runs; each job takes its own stop request and
  // the settings of the preferences as it starts.
  JobOptions& jobOptions() { return m_jobOptions; }
  void setJobHooks(JobHooks hooks) { m_jobHooks = std::move(hooks); }

  // Gives the document its window, made by `makeWindow` (replacing an earlier one). The first
  // one's error log gets the catalogue's range warnings.
  DocumentWindow& makeWindowControllers(const DocumentWindowFactory& makeWindow);
  DocumentWindow* windowController() const { return m_windowController.get(); }
  // Another listener of the document's jobs, told after the window; it outlives the document.
  // Without a window, the first one gets the catalogue's range warnings as messages.
  void addJobListener(JobListener& listener);

  // The analysis jobs. Each answers true when it started a job: the controls are disabled and
  // every listener gets jobEnded() exactly once when it ends. False (nothing happens) on a
  // closed document, while a job runs or when the document shows a result document; analyze()
  // also without an opened pair.
  bool analyze();
  bool analyzeAll();
  void disableControles();
  void enableControles();

  // A cancel request for a running job: the patient under way completes, later patients are
  // skipped. The next job starts without one.
  void setCancelOperationFlag(bool value);
  bool cancelOperationFlag() const;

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
  // settings it used, each patient's inputs and a failed one's messages); none before a job
  // has ended.
  const platform::PlainValue* runProvenance() const { return m_runProvenance ? &*m_runProvenance : nullptr; }
  // The settings of the job under way or of the last one; none before a job has started, or
  // when the last one could not read them.
  const RunSettings* jobSettings() const { return m_jobSettings ? &*m_jobSettings : nullptr; }

  // The two clipboard texts (the caller puts them on the clipboard): the report of the rows
  // selected in the patient list, and the summary table of every patient.
  std::string copy() const;
  std::string makeSummaryTable() const;
  // Whether a command is available.
  bool validateUserInterfaceItem(DocumentAction action) const;
  // Opens the result detail popover for row `row` (-1 for none) of a result table.
  void doubleClickAction(TableId table, std::int64_t row);

  const std::string& file1() const { return m_file1; }
  const std::string& file2() const { return m_file2; }
  const std::string& fastqFileDir() const { return m_fastqFileDir; }
  // The type name the document was opened under.
  const std::string& fileType() const { return m_fileType; }
  bool canMakeSummaryTable() const { return m_canMakeSummaryTable; }
  void setCanMakeSummaryTable(bool value) { m_canMakeSummaryTable = value; }
  DocumentResults& results() { return m_results; }
  const DocumentResults& results() const { return m_results; }
  const Catalogue& catalogue() const { return *m_catalogue; }
  platform::MainThread& mainThread() const { return *m_mainThread; }
  platform::Preferences& preferences() const { return *m_preferences; }

 private:
  class JobRelay;

  TavloDocument(platform::MainThread& mainThread, platform::Preferences& preferences,
                std::shared_ptr<const Catalogue> catalogue);

  bool readFastqFromURL(const std::filesystem::path& path, AlertPresenter& alerts);
  bool readResultDocumentFromURL(const std::filesystem::path& path, AlertPresenter& alerts);
  bool canStartJob() const;
  // Shows a new, empty patient list and `inProgress` as the record in progress.
  void startNewPatientList(SummaryForEachPatientPtr inProgress);
  // Starts a job over `patients` of the document's folder on the job thread; with a refusal,
  // tells it and ends the job at once.
  void startJob(JobStart::Kind kind, std::vector<JobPatient> patients, const std::string& refusal = {});
  // The main-thread half of the job's reports.
  void jobMessage(const std::string& message);
  void jobPatientFinished(const PatientOutcome& outcome);
  // Logs the failure's reason and records the failure with the messages of its patient.
  void reportPatientFailure(PatientFailure failure);
  // enableControles, records the job's provenance, then tells the listeners the job has ended.
  void finishJob();
  // Runs `action` for the window and every other listener.
  void tellListeners(const std::function<void(JobListener&)>& action);

  platform::MainThread* m_mainThread;    // outlives every document
  platform::Preferences* m_preferences;  // outlives every document
  std::shared_ptr<const Catalogue> m_catalogue;
  std::string m_file1;
  std::string m_file2;
  std::string m_fastqFileDir;
  std::string m_fileType;
  bool m_canMakeSummaryTable = false;
  DocumentResults m_results;
  JobOptions m_jobOptions;
  JobHooks m_jobHooks;
  std::function<void()> m_whenRunEnded;
  bool m_closed = false;
  bool m_jobRunning = false;
  std::vector<std::string> m_catalogueWarnings;  // for the error log of the first window
  std::vector<JobListener*> m_listeners;
  // The job under way (or the last one): its stop, and what its provenance is made from.
  platform::StopSource m_jobStop;
  // The messages logged since the last patient of a job ended, without line ends: a failed
  // patient's own.
  std::vector<std::string> m_messagesOfPatientUnderWay;
  std::vector<std::string> m_jobNotes;
  RunProvenance m_provenanceOrigin;
  std::set<std::string, std::less<>> m_defaultedPreferenceKeys;
  std::chrono::system_clock::time_point m_jobStart;
  std::optional<RunSettings> m_jobSettings;
  std::vector<RunProvenance::Patient> m_jobPatients;  // analysed ones
  std::vector<PatientFailure> m_jobFailures;
  std::optional<platform::PlainValue> m_runProvenance;
  std::unique_ptr<JobRelay> m_relay;
  std::unique_ptr<DocumentWindow> m_windowController;
  // Declared last so that it ends first: its job uses the relay.
  std::unique_ptr<platform::SerialQueue> m_jobQueue;
};

}  // namespace tavlo
