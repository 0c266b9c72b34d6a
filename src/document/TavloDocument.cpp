/*
 * Analyses a fastq pair or a whole run folder for one window: it copies the inputs, scans the
 * copies and adds the outcome to the patient list. Jobs are started from the main thread and work
 * on serial queues, and their results come back through onMainThread(), which drops them once the
 * document or its window is gone. The patient list, the failures and the collected messages change
 * in those main-thread steps, while the run's record and copy paths belong to the task under way.
 * A job goes from beginJob() through its queued work to finishJob(), which frees the controls and
 * builds the provenance that a later save stores.
 */
#include "document/TavloDocument.h"

#include <exception>
#include <utility>
#include <vector>

#include "calling/CatalogueRanges.h"
#include "calling/ClipboardReport.h"
#include "calling/PreferenceTable.h"
#include "calling/SummaryTable.h"
#include "catalogue/CatalogueReader.h"
#include "document/FastqNames.h"
#include "document/InputPreparation.h"
#include "document/ResultDocument.h"
#include "document/RunDirectoryScan.h"
#include "platform/NumberFormat.h"
#include "platform/PathNames.h"
#include "scan/MainRoutine.h"

namespace tavlo {
namespace {

constexpr std::string_view kNotPairedAlert = "Files are not paired or incompatible.";

// Reads the first two copy paths unchecked, so both must exist. The messages stay empty because
// reportPatientFailure() puts in the ones collected for the patient.
PatientFailure runFailure(const std::string& patientNo, const std::vector<std::string>& copyPaths,
                          std::vector<std::string> inputs) {
  return {patientNo, "Error occurred for files " + copyPaths[0] + " and " + copyPaths[1], std::move(inputs), {}};
}

std::string inputPath(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).string();
}

std::string stoppedReason(const std::exception& error) {
  return std::string("The analysis stopped: ") + error.what() + ".";
}

// Carries its own line end, unlike sameSampleNumberNote(), and can go to displayError() as it is.
std::string otherLanesNote(std::int64_t sampleNo) {
  return "Patient " + formatLong(sampleNo) + ": files of other lanes are not analysed.\n";
}

// The size of a patient's inputs together (every lane's), as far as they can be seen.
std::int64_t inputBytes(const std::string& dir, const std::vector<LaneFiles>& lanes) {
  std::int64_t total = 0;
  for (const LaneFiles& lane : lanes) {
    for (const std::string& name : {lane.read1Name, lane.read2Name}) {
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(dir) / name, ec);
      // A file whose size cannot be read adds nothing. The total serves only the progress display,
      // so a sum that is too low does no harm to the analysis.
      if (!ec) total += static_cast<std::int64_t>(size);
    }
  }
  return total;
}

// The paths of a patient's input files, lane by lane, read 1 before read 2; missing ones left out.
std::vector<std::string> laneInputs(const std::string& dir, const std::vector<LaneFiles>& lanes) {
  std::vector<std::string> paths;
  for (const LaneFiles& lane : lanes) {
    for (const std::string& name : {lane.read1Name, lane.read2Name}) {
      if (!name.empty()) paths.push_back(inputPath(dir, name));
    }
  }
  return paths;
}

// Why a sample read on every lane is no patient; empty when its lanes pair up.
std::string unpairedLanesReason(const std::string& patientNo, const std::vector<LaneFiles>& lanes) {
  const std::string problem = unpairedLaneProblem(lanes);
  // The result reads, for instance, "Patient 7: the lanes do not pair up: lane L002 has no read-2
  // file."
  return problem.empty() ? problem : "Patient " + patientNo + ": the lanes do not pair up: " + problem + ".";
}

// A relative path (from the command line) made whole, so that a partner is looked for beside
// the file and a directory analysis lists the right folder; without a trailing separator.
std::filesystem::path wholePath(const std::filesystem::path& path) {
  std::error_code ignored;
  // Only a relative path is normalised; an absolute one keeps its spelling apart from trailing
  // separators. "/data/run/" has no file name and becomes "/data/run". A bare root, or the empty
  // path left when the working folder cannot be found, has no relative part and so ends the loop.
  std::filesystem::path whole = path.is_absolute() ? path : std::filesystem::absolute(path, ignored).lexically_normal();
  while (!whole.has_filename() && whole.has_relative_path()) whole = whole.parent_path();
  return whole;
}

}  // namespace

// Both objects are kept by address and must outlive the document.
TavloDocument::TavloDocument(platform::MainThread& mainThread, platform::Preferences& preferences)
    : m_mainThread(&mainThread), m_preferences(&preferences) {}

std::shared_ptr<TavloDocument> TavloDocument::create(platform::MainThread& mainThread,
                                                     platform::Preferences& preferences,
                                                     const std::filesystem::path& cataloguePath, std::string& message) {
  MutDomainList mutDomains;
  if (!setUpMutDomainsMutAr(cataloguePath, mutDomains, message)) return nullptr;
  // The document has to be owned by a shared_ptr from the start, since close() and onMainThread()
  // obtain their references to it from that ownership.
  std::shared_ptr<TavloDocument> document(new TavloDocument(mainThread, preferences));
  document->m_cataloguePath = cataloguePath;
  // The warnings are worked out before the catalogue is moved into the run below.
  document->m_catalogueWarnings = catalogueRangeWarnings(mutDomains);
  document->m_dispatchSerialQueueForAnalyzeAll = std::make_unique<platform::SerialQueue>("tavlo.document.analyzeAll");
  document->m_dispatchSerialQueueForAnalyze = std::make_unique<platform::SerialQueue>("tavlo.document.analyze");
  try {
    document->m_mainRoutine = std::make_unique<MainRoutine>(*document, preferences, std::move(mutDomains));
  } catch (const std::exception& error) {  // the first record's copy of the catalogue
    message = stoppedReason(error);
    return nullptr;
  }
  document->m_canMakeSummaryTable = false;
  return document;
}

TavloDocument::~TavloDocument() {
  // Patients not yet begun are skipped and the run under way stops at its next batch; the
  // queues then end, before the run and the window controller they use go away.
  m_cancelOperationFlag.store(true);
  m_stopSource.request_stop();
  m_dispatchSerialQueueForAnalyzeAll.reset();
  m_dispatchSerialQueueForAnalyze.reset();
}

void TavloDocument::close(std::function<void()> whenRunEnded) {
  // A second call does nothing, and its callback is dropped without being called.
  if (m_closed) return;
  m_closed = true;
  m_cancelOperationFlag.store(true);
  m_stopSource.request_stop();
  m_windowController.reset();  // nothing more reaches the window
  m_whenRunEnded = std::move(whenRunEnded);
  // A last task on each queue, after whatever they hold, keeps the document and its parts
  // alive until then and lets go of it on the main thread: the document may end there, and
  // its destructor ends the queues, which it cannot do on one of them.
  // Each step hands its reference on, so that none is left on a queue's thread.
  m_dispatchSerialQueueForAnalyzeAll->async([self = shared_from_this()]() mutable {
    self->m_mainRoutine->waitForRemovals();  // a stopped job's earlier patients too
    // The queue is looked up before `self` moves into the next task; afterwards `self` is empty
    // and could not lead to it.
    platform::SerialQueue& next = *self->m_dispatchSerialQueueForAnalyze;
    next.async([self = std::move(self)]() mutable {
      platform::MainThread& mainThread = *self->m_mainThread;
      mainThread.post([self = std::move(self)]() mutable {
        // The callback is taken out first because releasing the reference may destroy the document
        // along with its members. It then runs with this reference already gone.
        std::function<void()> whenEnded = std::move(self->m_whenRunEnded);
        self.reset();
        if (whenEnded) whenEnded();
      });
    });
  });
}

platform::StopRequest TavloDocument::stopRequestForJob() const {
  // The token shares its state with m_stopSource, so a stop requested by close() or the destructor
  // also reaches jobs that were queued earlier.
  return platform::StopRequest(m_stopSource.get_token(), m_checkpointObserver);
}

bool TavloDocument::readFromURL(const std::filesystem::path& path, std::string_view typeName, AlertPresenter& alerts) {
  m_fileType = std::string(typeName);
  // Any other type name is treated as a fastq file.
  if (typeName == kResultDocumentTypeName) return readResultDocumentFromURL(path, alerts);
  return readFastqFromURL(path, alerts);
}

bool TavloDocument::readResultDocumentFromURL(const std::filesystem::path& path, AlertPresenter& alerts) {
  std::string message;
  bool holdsRecords = false;
  if (!readResultDocument(wholePath(path), *m_mainRoutine, holdsRecords, message)) {
    alerts.runAlert(message, "");
    return false;
  }
  // Only raised here: opening a document without records leaves an earlier true in place.
  if (holdsRecords) m_canMakeSummaryTable = true;
  return true;
}

bool TavloDocument::saveTAVLOFile(const std::filesystem::path& path, std::string& message) {
  // An archiving failure travels inside the prepared value, so this one result and message cover
  // both halves of the save.
  return writeResultDocument(prepareResultDocument(*m_mainRoutine, runProvenance()), wholePath(path), message);
}

void TavloDocument::setProvenanceOrigin(std::string program, std::string version,
                                        std::vector<std::string> commandLine,
                                        std::set<std::string, std::less<>> defaultedKeys) {
  m_provenanceOrigin.program = std::move(program);
  m_provenanceOrigin.version = std::move(version);
  m_provenanceOrigin.commandLine = std::move(commandLine);
  m_defaultedPreferenceKeys = std::move(defaultedKeys);
}

bool TavloDocument::readFastqFromURL(const std::filesystem::path& path, AlertPresenter& alerts) {
  const std::filesystem::path fullPath = wholePath(path);
  const std::string name = fullPath.filename().string();
  const std::string dir = fullPath.parent_path().string();

  FastqPair pair = findFastqPair(dir, name);
  // The names are stored before pair.found is looked at, so even a refused file replaces the pair
  // that was open before.
  m_file1 = pair.file1;
  m_file2 = pair.file2;
  m_mainRoutine->summaryForEachPatient->file1 = pair.file1;
  m_mainRoutine->summaryForEachPatient->file2 = pair.file2;
  // -1 means that no patient is selected.
  m_mainRoutine->selectedPatientRowNo = -1;
  m_fastqFileDir = dir;
  if (pair.found) return true;
  alerts.runAlert(std::string(kNotPairedAlert), "");
  return false;
}

void TavloDocument::openRunDirectory(const std::filesystem::path& dir) {
  m_fastqFileDir = wholePath(dir).string();
  // With both names empty analyze() refuses to start, so until a file pair is read the folder can
  // only be analysed through analyzeAll().
  m_file1.clear();
  m_file2.clear();
  m_mainRoutine->selectedPatientRowNo = -1;
}

// Stored by address: the pool must stay alive for as long as the run may use it.
void TavloDocument::setWorkers(platform::WorkerPool& workers) { m_mainRoutine->workers = &workers; }

void TavloDocument::setReadNameRule(ReadNameRule rule) { m_mainRoutine->readNameRule = rule; }

DocumentWindow& TavloDocument::makeWindowControllers(const DocumentWindowFactory& makeWindow) {
  // The window has to be in place before the warnings are shown, because onMainThread() drops
  // whatever arrives without one.
  m_windowController = makeWindow(*this);
  // The catalogue's warnings go to the error log once, as soon as there is one to show them.
  for (const std::string& warning : m_catalogueWarnings) displayError(warning);
  m_catalogueWarnings.clear();
  return *m_windowController;
}

bool TavloDocument::canStartJob() const {
  // The window's analyse buttons double as the job lock. A job turns the controls off when it
  // starts and finishJob() turns them on again, which keeps a second job from starting on the same
  // run.
  return !m_closed && m_windowController != nullptr && m_windowController->analyzeButtonsEnabled();
}

void TavloDocument::disableControles() {
  if (m_windowController) m_windowController->setControls(false, true);
}

void TavloDocument::enableControles() {
  if (m_windowController) m_windowController->setControls(true, false);
}

void TavloDocument::beginJob() {
  m_jobStart = std::chrono::system_clock::now();
  // Failures and messages are per job. Clearing the messages also keeps lines logged between jobs,
  // such as catalogue warnings, from being attached to the first patient that fails.
  m_jobFailures.clear();
  m_messagesOfPatientUnderWay.clear();
}

void TavloDocument::finishJob() {
  enableControles();
  // Starts from a copy of the program details given to setProvenanceOrigin(), so those serve for
  // every later job too.
  RunProvenance provenance = m_provenanceOrigin;
  provenance.startTime = isoUtcTime(m_jobStart);
  provenance.endTime = isoUtcTime(std::chrono::system_clock::now());
  describeCatalogue(m_cataloguePath, provenance);
  provenance.preferences = readPreferencesForProvenance(*m_preferences, m_defaultedPreferenceKeys);
  for (const SummaryForEachPatientPtr& record : m_mainRoutine->summaryForEachPatientMutAr) {
    provenance.patients.push_back({record->patientNo, false,
                                   {inputFile(inputPath(record->fastqFileDir, record->file1)),
                                    inputFile(inputPath(record->fastqFileDir, record->file2))},
                                   {}});
  }
  // Failed patients follow the analysed ones, whatever order they ran in. They carry their
  // messages and are marked by the true flag.
  for (const PatientFailure& failure : m_jobFailures) {
    RunProvenance::Patient patient{failure.patientNo, true, {}, failure.messages};
    for (const std::string& file : failure.files) patient.files.push_back(inputFile(file));
    provenance.patients.push_back(std::move(patient));
  }
  m_runProvenance = provenanceValue(provenance);
  // The window is told last, so that whatever it does at the end of a job, such as saving, finds
  // the provenance of this job.
  if (m_windowController) m_windowController->notifyJobFinished();
}

void TavloDocument::startNewPatientList() {
  m_mainRoutine->summaryForEachPatientMutAr = {};
  // The window is used unchecked; both callers have passed canStartJob(), which requires one.
  m_windowController->reloadPatientAndResultTables();
}

bool TavloDocument::executeRun(std::string& failure) {
  // An exception is turned into text here, since it would otherwise escape from the copying and
  // scanning steps. When execute() itself returns false, `failure` stays empty and the caller has
  // nothing extra to log.
  try {
    return m_mainRoutine->execute();
  } catch (const std::exception& error) {
    failure = stoppedReason(error) + "\n";
    return false;
  }
}

std::shared_ptr<PatientCopies> TavloDocument::startCopies(const std::string& copyDir, const std::string& dir,
                                                         const std::vector<LaneFiles>& lanes,
                                                         const platform::StopRequest& stop) const {
  // The two lists run in parallel: entry i of each belongs to lane i, and a missing file keeps its
  // place as an empty name.
  std::vector<std::string> read1Files;
  std::vector<std::string> read2Files;
  for (const LaneFiles& lane : lanes) {
    read1Files.push_back(lane.read1Name);
    read2Files.push_back(lane.read2Name);
  }
  PatientCopies::Options options;
  options.stop = stop;
  options.engine = m_inputReading.engine;
  // A followed copy that is not kept needs no name: the scan is its only reader.
  options.nameCopies = !m_inputReading.followCopies ||
                       preference::readBoolean(*m_preferences, preference::kLeaveIntermediateFiles);
  return std::make_shared<PatientCopies>(copyDir, dir, std::move(read1Files), std::move(read2Files),
                                         std::move(options));
}

// Works in one of two orders. With followCopies the scan starts at once and reads the copies while
// they are being made, and wait() tells afterwards whether they came out whole. Without it wait()
// comes first and the scan reads finished copies. Either way true means that the copies were
// whole, the scan succeeded and no stop was seen once the copies had been waited for.
bool TavloDocument::copyAndScan(std::shared_ptr<PatientCopies> copies, const std::string& file1,
                                std::vector<std::string>& copyPaths, const platform::StopRequest& stop) {
  MainRoutine& run = *m_mainRoutine;
  const bool follow = m_inputReading.followCopies;
  // The stop request is captured too, so that copies completed after a stop no longer announce a
  // scan.
  copies->onceMade([this, file1, stop] {
    if (!stop.stopRequested()) showProgress(PatientProgress::Phase::scanning, file1);
  });
  copyPaths = copies->copyPaths();
  run.expandedTemporaryFilesFullPathAr = copyPaths;
  run.stopRequest = stop;
  bool scanned = false;
  std::string scanFailure;
  if (follow && !copyPaths.empty()) {
    // The run only borrows the pointer for the scan. It is cleared before `copies` is handed on
    // below, and executeRun() returns normally even when the scan throws a standard exception.
    run.followedCopies = copies.get();
    scanned = executeRun(scanFailure);
    run.followedCopies = nullptr;
  }
  std::string preparationMessage;
  // Waited for even when the scan has already failed, because only now is it known whether the
  // copying or the scan is the cause to report.
  const bool prepared = copies->wait(preparationMessage);
  if (stop.stopRequested()) {  // closed: the copies go, nothing more is reported
    removeWorkingFiles(copyPaths);
    return false;
  }
  // Without both copies whole nothing of the scan counts: the job fails as a failed run does.
  if (!prepared) {
    displayError(preparationMessage);
    return false;
  }
  if (!follow) scanned = executeRun(scanFailure);
  // Logged only once the copies are known to be whole; after a failed copy the scan's own error
  // would be a mere consequence.
  if (!scanFailure.empty()) displayError(scanFailure);
  // The run takes over this reference whether or not the scan succeeded, and waitForRemovals() is
  // how the callers later wait for the copies to go.
  run.releaseOnRemovals(std::move(copies));
  return scanned;
}

std::vector<LaneFiles> TavloDocument::lanesToCopy(const RunDirectoryPatient& patient) const {
  if (m_analysedLanes == AnalysedLanes::all) return patient.lanes;
  // The single-lane analysis is written as a list of one lane, so that copying and size counting
  // need no second form.
  return {{"", patient.read1Name, patient.read2Name}};
}

// Declared noexcept because it works for the next patient during the current one's task: a failure
// here must not make the current patient fail.
void TavloDocument::beginCopiesAhead(const RunDirectoryPatient& patient, const platform::StopRequest& stop) noexcept {
  try {
    if (m_cancelOperationFlag.load() || stop.stopRequested()) return;
    const std::string patientNo = patientNoFromRead1Name(lastPathComponent(patient.read1Name));
    // A sample whose lanes do not pair up gets no copies; its own task reports the reason when its
    // turn comes.
    if (m_analysedLanes == AnalysedLanes::all && !unpairedLanesReason(patientNo, patient.lanes).empty()) return;
    std::shared_ptr<PatientCopies> copies = startCopies(copyFolder(), m_fastqFileDir, lanesToCopy(patient), stop);
    // The lock covers only the hand-over, not the start of the copies.
    const std::lock_guard lock(m_copiesAheadMutex);
    m_copiesAhead = CopiesAhead{patient.read1Name, std::move(copies)};
  } catch (...) {  // out of memory: the patient's own task makes its copies
  }
}

std::shared_ptr<PatientCopies> TavloDocument::takeCopiesAhead(const std::string& read1Name) {
  std::optional<CopiesAhead> ahead;
  {
    const std::lock_guard lock(m_copiesAheadMutex);
    // The slot is emptied whoever the copies belong to, and the comparison happens outside the
    // lock. If it holds copies for B while A asks, they are discarded, A gets null and makes its
    // own.
    ahead.swap(m_copiesAhead);
  }
  if (!ahead) return nullptr;
  if (ahead->read1Name == read1Name) return std::move(ahead->copies);
  ahead->copies->discard();
  return nullptr;
}

bool TavloDocument::analyze() {
  if (!canStartJob() || m_file1.empty() || m_file2.empty()) return false;
  beginJob();
  MainRoutine& run = *m_mainRoutine;
  SummaryForEachPatientPtr record = newRecordInProgress(patientNoFromRead1Name(m_file1));
  // The failure is already reported and the controls are still on, so there is no job to finish.
  // The earlier patient list also survives, since it is emptied only further down.
  if (!record) return false;
  run.summaryForEachPatient = record;
  startNewPatientList();
  record->file1 = m_file1;
  record->file2 = m_file2;
  record->fastqFileDir = m_fastqFileDir;
  record->patientNo = patientNoFromRead1Name(record->file1);

  run.selectedPatientRowNo = -1;
  m_windowController->updateWindowFromSummaryForEachPatient(*record);
  disableControles();
  // The folder, the lane choice and the stop request are captured by value, so later changes to
  // the settings do not reach a queued job. The bare `this` holds because the document ends its
  // queues before the parts they use.
  m_dispatchSerialQueueForAnalyze->async([this, record, copyDir = copyFolder(), lanes = m_analysedLanes,
                                          stop = stopRequestForJob()] {
    // The copies are made here, off the main thread, which stays free for the window.
    MainRoutine& run = *m_mainRoutine;
    std::vector<LaneFiles> laneFiles = {LaneFiles{"", record->file1, record->file2}};
    if (lanes == AnalysedLanes::all) {
      // The sibling lanes are looked up here on the queue, so that a slow folder does not hold up
      // the window.
      laneFiles = lanesOfPair(listDirectoryNames(record->fastqFileDir), record->file1, record->file2);
      if (std::string reason = unpairedLanesReason(record->patientNo, laneFiles); !reason.empty()) {
        PatientFailure failure{record->patientNo, reason, laneInputs(record->fastqFileDir, laneFiles), {reason}};
        onMainThread([failure = std::move(failure)](TavloDocument& document, DocumentWindow&) {
          document.reportPatientFailure(failure);
          // Leaving early must still finish the job, or the controls would stay off.
          document.finishJob();
        });
        return;
      }
    }
    std::vector<std::string> copyPaths;
    showProgress(PatientProgress::Phase::copying, record->file1, inputBytes(record->fastqFileDir, laneFiles));
    const bool succeeded =
        copyAndScan(startCopies(copyDir, record->fastqFileDir, laneFiles, stop), record->file1, copyPaths, stop);
    // The batches are released and the removals waited for before anything is posted, so
    // finishJob() comes after the clean-up.
    run.releaseBatches();
    run.waitForRemovals();  // a job ends with its copies gone
    // After a stop neither progress nor a result is posted; close() has let the window go by then.
    if (stop.stopRequested()) return;
    if (succeeded) showProgress(PatientProgress::Phase::finished, record->file1);
    onMainThread([succeeded, record, copyPaths](TavloDocument& document, DocumentWindow& window) {
      MainRoutine& run = *document.m_mainRoutine;
      if (succeeded) {
        document.m_messagesOfPatientUnderWay.clear();
        // The record enters the list only now, on the main thread, so the list does not hold one
        // that is still being scanned.
        run.summaryForEachPatientMutAr.push_back(record);
        document.m_canMakeSummaryTable = true;
        window.reloadTable(TableId::patientsNo);
        // The list was emptied at the start of the job, so this record is row 0.
        run.selectedPatientRowNo = 0;
        window.selectRowIndexes({0}, std::nullopt);
      } else {
        document.reportPatientFailure(runFailure(record->patientNo, copyPaths,
                                                 {inputPath(record->fastqFileDir, record->file1),
                                                  inputPath(record->fastqFileDir, record->file2)}));
      }
      // Last, so that the results are in place when the window learns the job has ended.
      document.finishJob();
    });
  });
  return true;
}

bool TavloDocument::analyzeAll() {
  if (!canStartJob()) return false;
  beginJob();
  disableControles();
  // Clears what an earlier cancellation left; with the flag still set every patient of this job
  // would be skipped.
  m_cancelOperationFlag.store(false);

  std::vector<RunDirectoryPatient> patients =
      patientsOfRunDirectory(listDirectoryNames(m_fastqFileDir), m_analysedLanes);
  // 0 means no restriction; any other value keeps the one patient with that sample number.
  if (m_onlySampleNo != 0) {
    std::erase_if(patients, [this](const RunDirectoryPatient& patient) { return patient.sampleNo != m_onlySampleNo; });
  }
  for (const RunDirectoryPatient& patient : patients) {
    // One unpaired sample refuses the whole folder before the list is touched, so earlier results
    // stay. True is still returned, as it says that a job was begun and not that patients were
    // analysed.
    if (patient.read1Name.empty() || patient.read2Name.empty()) {
      m_windowController->runAlert(unpairedPatientAlert(patient.sampleNo), "");
      finishJob();
      return true;
    }
  }

  MainRoutine& run = *m_mainRoutine;
  run.selectedPatientRowNo = -1;
  SummaryForEachPatientPtr emptyRecord = newRecordInProgress("");
  // Unlike in analyze() the controls are already off here, so the job has to be finished
  // explicitly.
  if (!emptyRecord) {
    finishJob();
    return true;
  }
  // The empty record clears the previous patient from the window's fields.
  run.summaryForEachPatient = emptyRecord;
  m_windowController->updateWindowFromSummaryForEachPatient(*run.summaryForEachPatient);
  startNewPatientList();
  // With no tasks there would be no last one to finish the job, so it ends here with an empty
  // list.
  if (patients.empty()) {
    finishJob();
    return true;
  }
  const platform::StopRequest stop = stopRequestForJob();
  for (std::size_t i = 0; i < patients.size(); ++i) {
    const bool isLast = i + 1 == patients.size();
    // The next patient is copied into the task because the local list is gone by the time the task
    // runs.
    std::optional<RunDirectoryPatient> next;
    if (!isLast) next = patients[i + 1];
    m_dispatchSerialQueueForAnalyzeAll->async([this, patient = patients[i], next = std::move(next), isLast, stop] {
      runPatientTask(patient, next, isLast, stop);
    });
  }
  return true;
}

// Handles one patient on the serial queue, so patients go through in sample number order. Unless a
// stop was requested, every way out of the last task must lead to finishJob(), or the controls
// would stay off. A patient that fails does not keep the following ones from running.
void TavloDocument::runPatientTask(const RunDirectoryPatient& patient, const std::optional<RunDirectoryPatient>& next,
                                   bool isLast, const platform::StopRequest& stop) {
  if (m_cancelOperationFlag.load()) {
    // The previous task may have begun copies for this patient before the cancellation; they are
    // no longer wanted.
    if (const std::shared_ptr<PatientCopies> ahead = takeCopiesAhead(patient.read1Name)) ahead->discard();
    // The controls come back once, from the last task, so no task of this job is left
    // queued when a new job may start.
    if (isLast) {
      m_mainRoutine->releaseBatches();
      m_mainRoutine->waitForRemovals();
      onMainThread([](TavloDocument& document, DocumentWindow&) { document.finishJob(); });
    }
    return;
  }
  if (m_patientTaskObserver) m_patientTaskObserver(patient.sampleNo);
  if (patient.hasFilesOfOtherLanes) displayError(otherLanesNote(patient.sampleNo));
  for (const std::string& name : patient.pairsNotAnalysed) {
    // Logged now, in order after the other-lanes note; the window learns of it as of a patient
    // that failed, for the pair was not analysed.
    // Its note is its own message, not one of the patient's under way.
    const std::string note = sameSampleNumberNote(patient.sampleNo, name);
    const PatientFailure leftOut{patientNoFromRead1Name(name), note, {inputPath(m_fastqFileDir, name)}, {note}};
    onMainThread([leftOut](TavloDocument& document, DocumentWindow& window) {
      window.appendToErrorLog(leftOut.reason + "\n");
      document.m_jobFailures.push_back(leftOut);
      window.notifyPatientFailed(leftOut);
    });
  }
  const bool everyLane = m_analysedLanes == AnalysedLanes::all;
  const std::string patientNo = patientNoFromRead1Name(lastPathComponent(patient.read1Name));
  // analyzeAll() checked only that each read was found in some lane, so a gap within one lane
  // comes to light here. With L001 alone that earlier check was enough.
  if (std::string reason = everyLane ? unpairedLanesReason(patientNo, patient.lanes) : ""; !reason.empty()) {
    PatientFailure failure{patientNo, reason, laneInputs(m_fastqFileDir, patient.lanes), {reason}};
    onMainThread([failure = std::move(failure), isLast](TavloDocument& document, DocumentWindow&) {
      document.reportPatientFailure(failure);
      if (isLast) document.finishJob();
    });
    return;
  }

  MainRoutine& run = *m_mainRoutine;
  // Filled in beforehand so that the failure text has two paths even if something throws before
  // copyAndScan() puts in the real ones.
  std::vector<std::string> copyPaths = {copyPathForInput(copyFolder(), patient.read1Name),
                                        copyPathForInput(copyFolder(), patient.read2Name)};
  bool succeeded = false;
  SummaryForEachPatientPtr record;
  const std::string file1 = lastPathComponent(patient.read1Name);
  try {
    const std::vector<LaneFiles> laneFiles = lanesToCopy(patient);
    showProgress(PatientProgress::Phase::copying, file1, inputBytes(m_fastqFileDir, laneFiles));
    // Each patient gets a fresh record, since the earlier ones are kept in the list.
    record = SummaryForEachPatient::initWithMutDomains(run.mutDomains);
    record->file1 = file1;
    record->file2 = lastPathComponent(patient.read2Name);
    record->fastqFileDir = m_fastqFileDir;
    record->patientNo = patientNoFromRead1Name(record->file1);
    run.summaryForEachPatient = record;
    showField(WindowField::file1, record->file1);
    showField(WindowField::file2, record->file2);
    // The next patient's copies begin with this one, while this one's may still be inflated:
    // with cores to spare the job is then held up by neither, and it is one patient ahead at
    // most.
    std::shared_ptr<PatientCopies> copies = takeCopiesAhead(patient.read1Name);
    if (!copies) copies = startCopies(copyFolder(), m_fastqFileDir, laneFiles, stop);
    // Must come after takeCopiesAhead() has emptied the slot. The other way round, the next
    // patient's copies would replace this one's, and the take would then discard them.
    if (next) beginCopiesAhead(*next, stop);
    succeeded = copyAndScan(std::move(copies), file1, copyPaths, stop);
  } catch (const std::exception& error) {
    // `succeeded` is still false here, so the patient is reported as failed below and the job
    // carries on.
    displayError(stoppedReason(error) + "\n");
  }
  // The copies of this patient go while the next one runs; the last one's before the job ends.
  if (isLast) {
    run.releaseBatches();
    run.waitForRemovals();
  }
  if (stop.stopRequested()) return;
  if (succeeded) showProgress(PatientProgress::Phase::finished, file1);

  // The completion works from this patient's record and copy paths: by the time it runs, the
  // next patient's task may already be replacing those of the run.
  const std::vector<std::string> inputs = laneInputs(
      m_fastqFileDir, everyLane ? patient.lanes : std::vector<LaneFiles>{{"", patient.read1Name, patient.read2Name}});
  onMainThread([succeeded, record, copyPaths, inputs, isLast, patientNo](TavloDocument& document,
                                                                         DocumentWindow& window) {
    MainRoutine& run = *document.m_mainRoutine;
    if (succeeded) {
      document.m_messagesOfPatientUnderWay.clear();
      run.summaryForEachPatientMutAr.push_back(record);
      document.m_canMakeSummaryTable = true;
      // The row follows from the list's size after the push: with two patients already listed,
      // this one becomes row 2. Failed patients take no row, so the row need not match the sample
      // number.
      const std::size_t lastRow = run.summaryForEachPatientMutAr.size() - 1;
      run.selectedPatientRowNo = static_cast<std::int64_t>(lastRow);
      window.reloadTable(TableId::patientsNo);
      window.selectRowIndexes({lastRow}, std::nullopt);
    } else {
      document.reportPatientFailure(runFailure(patientNo, copyPaths, inputs));
    }
    if (isLast) document.finishJob();
  });
}

// The action holds the document only weakly until it runs, so a waiting action does not keep it
// alive; the lock then holds it for the length of the action. Without a window the action is
// dropped whole, including any change it would make to the document itself. Because it may run
// after the caller has returned, an action must own what it uses.
void TavloDocument::onMainThread(std::function<void(TavloDocument&, DocumentWindow&)> action) {
  std::weak_ptr<TavloDocument> weakDocument = weak_from_this();
  m_mainThread->perform([weakDocument, action = std::move(action)] {
    std::shared_ptr<TavloDocument> document = weakDocument.lock();
    if (document && document->m_windowController) action(*document, *document->m_windowController);
  });
}

SummaryForEachPatientPtr TavloDocument::newRecordInProgress(const std::string& patientNo) {
  try {
    return SummaryForEachPatient::initWithMutDomains(m_mainRoutine->mutDomains);
  } catch (const std::exception& error) {
    reportPatientFailure({patientNo, stoppedReason(error), {}, {}});
    return nullptr;
  }
}

void TavloDocument::showProgress(PatientProgress::Phase phase, const std::string& file1, std::int64_t inputBytes) {
  onMainThread([progress = PatientProgress{phase, file1, inputBytes}](TavloDocument&, DocumentWindow& window) {
    window.notifyPatientProgress(progress);
  });
}

void TavloDocument::reportPatientFailure(const PatientFailure& failure) {
  // The order matters: displayError() adds the reason to the collected messages, which are then
  // moved into this failure. Were it logged later, the reason would be missing here and turn up
  // among the next patient's messages.
  displayError(failure.reason + "\n");  // on the main thread: logged at once
  PatientFailure reported = failure;
  reported.messages = std::move(m_messagesOfPatientUnderWay);
  // A moved-from vector has no guaranteed content, so it is cleared explicitly before the next
  // patient.
  m_messagesOfPatientUnderWay.clear();
  m_jobFailures.push_back(reported);
  if (m_windowController) m_windowController->notifyPatientFailed(reported);
}

void TavloDocument::displayError(const std::string& message) {
  onMainThread([message](TavloDocument& document, DocumentWindow& window) {
    std::string_view line = message;
    // The log gets the message as given, while the collected line loses one trailing line end:
    // "Stopped.\n" is kept as "Stopped.". Text without a line end is kept unchanged.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    document.m_messagesOfPatientUnderWay.emplace_back(line);
    window.appendToErrorLog(message);
  });
}

void TavloDocument::showField(WindowField field, const std::string& text) {
  onMainThread([field, text](TavloDocument&, DocumentWindow& window) { window.setFieldText(field, text); });
}

std::string TavloDocument::copy() const {
  // Stands in for the window's selection when there is no window, so the report can still be made.
  static const std::set<std::size_t> kNoSelection;
  return makeClipboardReport(m_mainRoutine->summaryForEachPatientMutAr,
                             m_windowController ? m_windowController->selectedRowIndexes() : kNoSelection);
}

std::string TavloDocument::makeSummaryTable() const {
  // The namespace is needed: the unqualified name would find this member function instead of the
  // free one.
  return tavlo::makeSummaryTable(m_mainRoutine->summaryForEachPatientMutAr);
}

bool TavloDocument::validateUserInterfaceItem(DocumentAction action) const {
  switch (action) {
    // Saving is tied to the analyse buttons, so it is not offered while a job is changing the
    // patient list.
    case DocumentAction::saveTAVLOFile: return m_windowController && m_windowController->analyzeButtonsEnabled();
    case DocumentAction::makeSummaryTable: return m_canMakeSummaryTable;
    default: return false;
  }
}

void TavloDocument::doubleClickAction(TableId table, std::int64_t row) {
  if (m_windowController) m_windowController->showPopover(table, row);
}

}  // namespace tavlo
