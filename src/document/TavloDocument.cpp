/*
 * Runs analysis jobs for one document and keeps their results, which can also be read from and
 * saved to a result document. analyze and analyzeAll check the input and call startJob, which
 * fixes the settings and puts an AnalysisJob on a serial queue. The job reports to JobRelay, which
 * passes the reports to the main thread, where the document updates its records and tells the
 * window and the listeners. Refused, empty and completed jobs alike end in finishJob, which builds
 * the provenance. Closing must wait for the queue, so the document keeps itself alive until the
 * queue has drained.
 */
#include "document/TavloDocument.h"

#include <algorithm>
#include <utility>

#include "calling/CatalogueRanges.h"
#include "calling/ClipboardReport.h"
#include "calling/RunSettings.h"
#include "calling/SummaryTable.h"
#include "catalogue/CatalogueReader.h"
#include "document/CountFieldStash.h"
#include "document/FastqNames.h"
#include "document/JobPathCheck.h"
#include "document/ResultDocument.h"
#include "document/RunDirectoryScan.h"
#include "platform/WholePath.h"

namespace tavlo {
namespace {

constexpr std::string_view kNotPairedAlert = "Files are not paired or incompatible.";

}  // namespace

// Hands a job's reports to the main thread, in order and without waiting, where the document
// takes them while it is open.
class TavloDocument::JobRelay final : public JobListener {
 public:
  // The document owns the relay, so a shared pointer back to it would be a cycle and neither would
  // ever be freed.
  JobRelay(platform::MainThread& mainThread, std::weak_ptr<TavloDocument> document)
      : m_mainThread(mainThread), m_document(std::move(document)) {}

  void jobRefused(const std::string& alert) override {
    // The action runs later on the main thread, so it captures a copy of the text and not the
    // reference; the other reports do the same.
    post([alert](TavloDocument& document) { document.tellListeners([&](JobListener& l) { l.jobRefused(alert); }); });
  }
  void jobMessage(const std::string& message) override {
    post([message](TavloDocument& document) { document.jobMessage(message); });
  }
  void jobNote(const std::string& note) override {
    post([note](TavloDocument& document) {
      // Kept as well as shown, because finishJob writes the notes into the provenance.
      document.m_jobNotes.push_back(note);
      document.tellListeners([&](JobListener& l) { l.jobNote(note); });
    });
  }
  void jobFieldChanged(WindowField field, const std::string& text) override {
    // A field the stash keeps is not posted by itself. Its text waits there until `keep` returns
    // true or until another report goes out through post.
    if (!CountFieldStash::keeps(field)) {
      post([field, text](TavloDocument& document) {
        document.tellListeners([&](JobListener& l) { l.jobFieldChanged(field, text); });
      });
    } else if (m_countFields.keep(field, text, CountFieldStash::Clock::now())) {
      handOverCountFields();
    }
  }
  void jobPatientProgress(const PatientProgress& progress) override {
    post([progress](TavloDocument& document) {
      document.tellListeners([&](JobListener& l) { l.jobPatientProgress(progress); });
    });
  }
  void jobPatientFinished(const PatientOutcome& outcome) override {
    post([outcome](TavloDocument& document) { document.jobPatientFinished(outcome); });
  }
  void jobEnded() override {
    // Going through post sends the last waiting count texts ahead of the end of the job.
    post([](TavloDocument& document) { document.finishJob(); });
  }

 private:
  // Every report after a count field's change comes after it: the kept texts go first.
  void post(std::function<void(TavloDocument&)> action) {
    handOverCountFields();
    handOver(std::move(action));
  }
  void handOverCountFields() {
    CountFieldStash::FieldTexts texts = m_countFields.take();
    if (texts.empty()) return;
    // Uses handOver and not post, which would come straight back here.
    handOver([texts = std::move(texts)](TavloDocument& document) {
      for (const auto& [field, text] : texts)
        document.tellListeners([&](JobListener& l) { l.jobFieldChanged(field, text); });
    });
  }
  void handOver(std::function<void(TavloDocument&)> action) {
    m_mainThread.perform([document = m_document, action = std::move(action)] {
      // The lock is taken on the main thread when the action is due. A document that is gone or
      // closed by then drops the report, and one that is open stays alive until the action
      // returns.
      const std::shared_ptr<TavloDocument> open = document.lock();
      if (open && !open->m_closed) action(*open);
    });
  }

  static constexpr auto kCountFieldInterval = std::chrono::milliseconds(50);
  platform::MainThread& m_mainThread;
  std::weak_ptr<TavloDocument> m_document;
  CountFieldStash m_countFields{kCountFieldInterval};
};

TavloDocument::TavloDocument(platform::MainThread& mainThread, platform::Preferences& preferences,
                             std::shared_ptr<const Catalogue> catalogue)
    : m_mainThread(&mainThread), m_preferences(&preferences), m_catalogue(std::move(catalogue)) {}

std::shared_ptr<TavloDocument> TavloDocument::create(platform::MainThread& mainThread,
                                                     platform::Preferences& preferences,
                                                     const std::filesystem::path& cataloguePath, std::string& message) {
  std::shared_ptr<const Catalogue> catalogue = readCatalogue(cataloguePath, message);
  if (!catalogue) return nullptr;
  std::shared_ptr<TavloDocument> document(new TavloDocument(mainThread, preferences, catalogue));
  document->m_catalogueWarnings = catalogueRangeWarnings(catalogue->mutDomains);
  // The relay needs a weak pointer to the document, which exists only once a shared_ptr holds it,
  // so this cannot be done in the constructor.
  document->m_relay = std::make_unique<JobRelay>(mainThread, document);
  document->m_jobQueue = std::make_unique<platform::SerialQueue>("tavlo.document.job");
  return document;
}

TavloDocument::~TavloDocument() {
  // The job under way stops at its next batch; the queue then ends, before the relay it uses.
  m_jobStop.request(platform::StopLevel::now);
  m_jobQueue.reset();
}

void TavloDocument::close(std::function<void()> whenRunEnded) {
  // A second call does nothing, and its callback is not run.
  if (m_closed) return;
  // Set before the rest so that reports already on their way to the main thread are dropped by the
  // relay.
  m_closed = true;
  m_jobStop.request(platform::StopLevel::now);
  m_windowController.reset();  // nothing more reaches the window
  m_whenRunEnded = std::move(whenRunEnded);
  // A last task on the queue, after the job it may hold, keeps the document and its parts alive
  // until then and lets go of it on the main thread: the document may end there, and its
  // destructor ends the queue, which it cannot do on the queue's own thread.
  m_jobQueue->async([self = shared_from_this()]() mutable {
    // Fetched before `self` is moved into the inner task, which leaves it null here.
    platform::MainThread& mainThread = *self->m_mainThread;
    mainThread.post([self = std::move(self)]() mutable {
      // Taken out of the document first: the reset on the next line may destroy the document and
      // its members with it. The callback thus runs after this reference is gone.
      std::function<void()> whenEnded = std::move(self->m_whenRunEnded);
      self.reset();
      if (whenEnded) whenEnded();
    });
  });
}

bool TavloDocument::readFromURL(const std::filesystem::path& path, std::string_view typeName, AlertPresenter& alerts) {
  // Stored whether or not reading succeeds. canStartJob looks at it and starts no job for a result
  // document.
  m_fileType = std::string(typeName);
  if (typeName == kResultDocumentTypeName) return readResultDocumentFromURL(path, alerts);
  return readFastqFromURL(path, alerts);
}

bool TavloDocument::readResultDocumentFromURL(const std::filesystem::path& path, AlertPresenter& alerts) {
  std::string message;
  bool holdsRecords = false;
  if (!readResultDocument(wholePath(path), m_results, holdsRecords, message)) {
    alerts.runAlert(message, "");
    return false;
  }
  // This can only raise the flag; a document that restored no record leaves it as it was.
  if (holdsRecords) m_canMakeSummaryTable = true;
  return true;
}

bool TavloDocument::saveTAVLOFile(const std::filesystem::path& path, std::string& message) {
  // Preparing the archive also replaces the root dictionary held in m_results, which is why saving
  // is not const.
  return writeResultDocument(prepareResultDocument(m_results, runProvenance()), wholePath(path), message);
}

// Call this before a job starts: startJob reads its settings with the defaulted keys, and
// finishJob copies the origin into the job's provenance.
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
  // The names are stored even when no pair was found and false is returned, so the document then
  // shows what there is. analyze refuses to start while either name is empty.
  m_file1 = pair.file1;
  m_file2 = pair.file2;
  m_results.summaryForEachPatient->file1 = pair.file1;
  m_results.summaryForEachPatient->file2 = pair.file2;
  m_results.selectedPatientRowNo = -1;
  m_fastqFileDir = dir;
  if (pair.found) return true;
  alerts.runAlert(std::string(kNotPairedAlert), "");
  return false;
}

void TavloDocument::openRunDirectory(const std::filesystem::path& dir) {
  m_fastqFileDir = wholePath(dir).string();
  // With the pair's names cleared, analyze returns false; analyzeAll needs just the folder.
  m_file1.clear();
  m_file2.clear();
  m_results.selectedPatientRowNo = -1;
}

DocumentWindow& TavloDocument::makeWindowControllers(const DocumentWindowFactory& makeWindow) {
  // The returned reference is good until close, which destroys the window controller.
  m_windowController = makeWindow(*this);
  // The catalogue's warnings go to the error log once, as soon as there is one to show them.
  for (const std::string& warning : m_catalogueWarnings) m_windowController->appendToErrorLog(warning);
  m_catalogueWarnings.clear();
  return *m_windowController;
}

void TavloDocument::addJobListener(JobListener& listener) {
  // A bare pointer that is not owned, so the listener must stay alive as long as reports can
  // arrive.
  m_listeners.push_back(&listener);
  // The catalogue's warnings go to whoever comes first, the window or a listener, and are then
  // cleared so that they are not shown twice.
  for (const std::string& warning : m_catalogueWarnings) listener.jobMessage(warning);
  m_catalogueWarnings.clear();
}

bool TavloDocument::canStartJob() const {
  return !m_closed && !m_jobRunning && m_fileType != kResultDocumentTypeName;
}

void TavloDocument::disableControles() {
  if (m_windowController) m_windowController->setControls(false, true);
}

void TavloDocument::enableControles() {
  if (m_windowController) m_windowController->setControls(true, false);
}

void TavloDocument::setCancelOperationFlag(bool value) {
  // Passing false changes nothing. A requested stop lasts until startJob makes a new StopSource.
  if (value) m_jobStop.request(platform::StopLevel::afterPatient);
}

bool TavloDocument::cancelOperationFlag() const { return m_jobStop.stopRequest().skipsFurtherPatients(); }

void TavloDocument::startNewPatientList(SummaryForEachPatientPtr inProgress) {
  m_results.summaryForEachPatientMutAr = {};
  m_results.selectedPatientRowNo = -1;
  // The results are replaced before the window is touched, so that what it redraws is the new,
  // empty list.
  m_results.summaryForEachPatient = std::move(inProgress);
  if (!m_windowController) return;
  m_windowController->updateWindowFromSummaryForEachPatient(*m_results.summaryForEachPatient);
  m_windowController->reloadPatientAndResultTables();
}

bool TavloDocument::analyze() {
  // False means that no job was begun. A job that is refused further on still returns true, as its
  // refusal is reported to the listeners.
  if (!canStartJob() || m_file1.empty() || m_file2.empty()) return false;
  JobPatient patient{0, m_file1, m_file2, {}, false, {}};
  // If the folder cannot be listed there are no names, and lanesOfPair then returns the given pair
  // alone.
  if (m_jobOptions.lanes == AnalysedLanes::all)
    patient.lanes = lanesOfPair(listDirectoryNames(m_fastqFileDir), m_file1, m_file2);
  const std::string refusal = notUtf8JobPathReason(m_fastqFileDir, {patient}, m_jobOptions.workingDirectory);
  // A refused job leaves the earlier patient list in place.
  if (refusal.empty()) {
    auto shown = std::make_shared<SummaryForEachPatient>();
    shown->file1 = m_file1;
    shown->file2 = m_file2;
    shown->fastqFileDir = m_fastqFileDir;
    shown->patientNo = patientNoFromRead1Name(m_file1);
    startNewPatientList(std::move(shown));
  }
  startJob(JobStart::Kind::analyze, {std::move(patient)}, refusal);
  return true;
}

bool TavloDocument::analyzeAll() {
  if (!canStartJob()) return false;
  std::error_code listingError;
  const std::vector<std::string> names = listDirectoryNames(m_fastqFileDir, listingError);
  std::vector<JobPatient> patients =
      jobPatientsOfRunDirectory(names, m_jobOptions.lanes, m_jobOptions.onlySampleNo);
  // A job that is refused leaves the patients of the last one on show.
  std::string refusal = listingError ? unreadableFolderMessage(m_fastqFileDir, listingError) : "";
  for (const JobPatient& patient : patients) {
    // The first problem found is the one reported: an unreadable folder, then the first patient
    // lacking a file, then a path that is not UTF-8.
    if (refusal.empty() && (patient.read1Name.empty() || patient.read2Name.empty()))
      refusal = unpairedPatientAlert(patient.sampleNo, patient.read1Name, patient.read2Name);
  }
  if (refusal.empty()) refusal = notUtf8JobPathReason(m_fastqFileDir, patients, m_jobOptions.workingDirectory);
  if (refusal.empty()) startNewPatientList(std::make_shared<SummaryForEachPatient>());
  startJob(JobStart::Kind::analyzeAll, std::move(patients), refusal);
  return true;
}

void TavloDocument::startJob(JobStart::Kind kind, std::vector<JobPatient> patients, const std::string& refusal) {
  // From here canStartJob says no until finishJob runs, so every way out of this method without a
  // queued job must call finishJob.
  m_jobRunning = true;
  m_jobStart = std::chrono::system_clock::now();
  if (m_windowController) {
    const std::string file1 = kind == JobStart::Kind::analyze ? m_file1 : std::string();
    m_windowController->jobStarted({kind, m_fastqFileDir, file1, patients.size(), m_jobStart});
  }
  // These lists feed the provenance, so what the last job left must go before this one reports.
  m_jobPatients.clear();
  m_jobFailures.clear();
  m_jobNotes.clear();
  m_messagesOfPatientUnderWay.clear();
  disableControles();
  JobOptions options = m_jobOptions;
  // Every patient of the job is called with the settings as they are now, and its provenance
  // records exactly them. Without them, nothing of the job can be right.
  std::string unreadable;
  if (!readRunSettings(*m_preferences, m_defaultedPreferenceKeys, options.settings, unreadable)) {
    // Otherwise finishJob would record the settings of the previous job.
    m_jobSettings.reset();
    tellListeners([&](JobListener& listener) { listener.jobRefused(unreadable); });
    finishJob();
    return;
  }
  // Copied now, because `options` is moved into the job below and finishJob still needs the
  // readings.
  m_jobSettings = options.settings;
  // Told to the listeners directly. The document's own jobMessage would also store them, and they
  // would end up among the messages of the first patient.
  for (const std::string& warning : options.settings.warnings)
    tellListeners([&](JobListener& listener) { listener.jobMessage(warning + "\n"); });
  // A new source, so that a cancel meant for the last job does not stop this one. The request in
  // the options has to be taken from it afterwards.
  m_jobStop = platform::StopSource(m_jobHooks.atCheckpoint);
  options.stop = m_jobStop.stopRequest();
  options.patientBegun = m_jobHooks.atPatient;
  if (!refusal.empty()) {
    tellListeners([&](JobListener& listener) { listener.jobRefused(refusal); });
    finishJob();
    return;
  }
  if (patients.empty()) {
    finishJob();
    return;
  }
  // The job takes its own settings and patients but refers to the relay, which is why the
  // destructor ends the queue before the relay goes.
  auto job = std::make_shared<AnalysisJob>(m_catalogue, std::move(options), m_fastqFileDir, std::move(patients),
                                           *m_relay);
  m_jobQueue->async([job] { job->run(); });
}

void TavloDocument::jobMessage(const std::string& message) {
  std::string_view line = message;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // Stored without the line end but passed on with it. The stored lines are dropped if the patient
  // is analysed and attached to the failure if it fails.
  m_messagesOfPatientUnderWay.emplace_back(line);
  tellListeners([&](JobListener& listener) { listener.jobMessage(message); });
}

void TavloDocument::jobPatientFinished(const PatientOutcome& outcome) {
  switch (outcome.kind) {
    case PatientOutcome::Kind::analysed:
      m_messagesOfPatientUnderWay.clear();
      m_results.summaryForEachPatientMutAr.push_back(outcome.record);
      // The newest record becomes the selected row: after the third one is added, row 2.
      m_results.selectedPatientRowNo = static_cast<std::int64_t>(m_results.summaryForEachPatientMutAr.size() - 1);
      m_canMakeSummaryTable = true;
      m_jobPatients.push_back({outcome.record->patientNo, false, outcome.inputs, {}});
      tellListeners([&](JobListener& listener) { listener.jobPatientFinished(outcome); });
      break;
    case PatientOutcome::Kind::failed: reportPatientFailure(outcome.failure); break;
    case PatientOutcome::Kind::leftOut:
      // Its note is its own message, not one of the patient's under way.
      tellListeners([&](JobListener& listener) { listener.jobMessage(outcome.failure.reason + "\n"); });
      // Counted with the failures, so a patient that was left out appears in the provenance too,
      // without messages of its own unless the outcome carried some.
      m_jobFailures.push_back(outcome.failure);
      tellListeners([&](JobListener& listener) { listener.jobPatientFinished(outcome); });
      break;
  }
}

void TavloDocument::reportPatientFailure(PatientFailure failure) {
  // Goes through jobMessage so that the reason becomes the last of the messages collected for this
  // patient. It must come before the list is moved on the next line.
  jobMessage(failure.reason + "\n");
  failure.messages = std::move(m_messagesOfPatientUnderWay);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly for the next
  // patient.
  m_messagesOfPatientUnderWay.clear();
  m_jobFailures.push_back(failure);
  PatientOutcome reported;
  reported.failure = std::move(failure);
  tellListeners([&](JobListener& listener) { listener.jobPatientFinished(reported); });
}

void TavloDocument::finishJob() {
  // Cleared before the listeners hear jobEnded, so a job is no longer counted as running when they
  // react.
  m_jobRunning = false;
  enableControles();
  RunProvenance provenance = m_provenanceOrigin;
  provenance.startTime = isoUtcTime(m_jobStart);
  provenance.endTime = isoUtcTime(std::chrono::system_clock::now());
  describeCatalogue(*m_catalogue, provenance);
  // Empty when the settings could not be read; the provenance then lists no preferences from this
  // job.
  if (m_jobSettings) provenance.preferences = m_jobSettings->readings;
  provenance.patients = m_jobPatients;
  provenance.notes = m_jobNotes;
  // Failed and left-out patients follow the analysed ones in the provenance, whatever their order
  // in the job.
  for (const PatientFailure& failure : m_jobFailures) {
    RunProvenance::Patient patient{failure.patientNo, true, {}, failure.messages};
    for (const std::string& file : failure.files) patient.files.push_back(inputFile(file));
    provenance.patients.push_back(std::move(patient));
  }
  // Built before jobEnded is announced, so a listener that reacts to it finds this job's
  // provenance in place.
  m_runProvenance = provenanceValue(provenance);
  tellListeners([](JobListener& listener) { listener.jobEnded(); });
}

void TavloDocument::tellListeners(const std::function<void(JobListener&)>& action) {
  if (m_windowController) action(*m_windowController);
  // The window hears first, then the listeners in the order they were added. A listener must not
  // add another from inside a report, since that could reallocate the vector being walked.
  for (JobListener* listener : m_listeners) action(*listener);
}

std::string TavloDocument::copy() const {
  static const std::set<std::size_t> kNoSelection;
  // Without a window there is no selection, and an empty set is passed.
  return makeClipboardReport(m_results.summaryForEachPatientMutAr,
                             m_windowController ? m_windowController->selectedRowIndexes() : kNoSelection);
}

std::string TavloDocument::makeSummaryTable() const {
  // The namespace is needed: inside the class the plain name finds this method, not the free
  // function.
  return tavlo::makeSummaryTable(m_results.summaryForEachPatientMutAr);
}

bool TavloDocument::validateUserInterfaceItem(DocumentAction action) const {
  switch (action) {
    // Saving is offered while the window's analyze buttons are enabled, so not during a job, and
    // not at all without a window.
    case DocumentAction::saveTAVLOFile: return m_windowController && m_windowController->analyzeButtonsEnabled();
    case DocumentAction::makeSummaryTable: return m_canMakeSummaryTable;
    default: return false;
  }
}

void TavloDocument::doubleClickAction(TableId table, std::int64_t row) {
  if (m_windowController) m_windowController->showPopover(table, row);
}

}  // namespace tavlo
