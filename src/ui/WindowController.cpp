/*
 * Keeps the state of a document's window without drawing it: selection, field texts, notices,
 * error log and popover are stored here and then told to a view, which may be absent. Tables ask
 * here for their row counts and cells, which are read from the document's results at that moment.
 * A selection runs through selectRowIndexes, which settles the row on show, and then
 * tableViewSelectionDidChange, which writes it to the results and refreshes fields, notices and
 * result tables. The job methods receive a running job's notifications, pass them on to the batch
 * progress, log and fields, and select each newly analysed patient.
 */
#include "ui/WindowController.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "calling/PreferenceTable.h"
#include "calling/Vocabulary.h"
#include "document/TavloDocument.h"
#include "platform/NumberFormat.h"
#include "scan/MainRoutine.h"
#include "ui/ResultDetail.h"
#include "ui/RunOverview.h"

namespace tavlo {
namespace {

namespace v = vocabulary;

// A table may ask for a row that the list no longer has; it gets an empty text.
template <typename Rows>
std::string cellOfRows(const Rows& rows, std::string_view column, std::size_t row) {
  return row < rows.size() ? resultCellText(*rows[row], column) : std::string();
}

template <typename Rows, typename Predicate>
bool anyRow(const Rows& rows, Predicate predicate) {
  return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return predicate(*row); });
}

// The domain behind row `row` of a result list, or none when there is no such row.
template <typename Rows>
MutDomainPtr domainOfRow(const Rows& rows, std::size_t row) {
  return row < rows.size() ? rows[row]->mutDomain : nullptr;
}

// The tables that depend on the patient on show and are reloaded together when that changes.
constexpr TableId kResultTables[] = {TableId::germlineDNAResult, TableId::somaticDNAResult,
                                     TableId::germlineRNAResult, TableId::somaticRNAResult};

}  // namespace

// A heading names the read-1 file of a single analysis, with its folder if there is one: folder
// "/data/run7" and file "a_R1.fastq.gz" give "Analyze /data/run7/a_R1.fastq.gz". A run over a
// whole folder names the folder only. The time is written in the local time zone.
std::string errorLogJobHeading(const JobStart& start) {
  const std::time_t time = std::chrono::system_clock::to_time_t(start.time);
  std::tm local{};
  localtime_r(&time, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const std::string what = start.kind == JobStart::Kind::analyze
                               ? "Analyze " + (start.folder.empty() ? start.file1 : start.folder + "/" + start.file1)
                               : "Analyze All " + start.folder;
  return std::string("=== ") + stamp + " " + what + " ===\n";
}

WindowController::WindowController(TavloDocument& tavloDocument) : m_tavloDocument(&tavloDocument) {}

DocumentResults& WindowController::results() const { return m_tavloDocument->results(); }

// The order matters at the end: the controls are first set as for any document, and a result
// document then has its analyze buttons turned off again while the indicator keeps its state.
void WindowController::windowDidLoad() {
  setControls(m_analyzeButtonsEnabled, false);
  // Failing to write the defaults is reported but does not stop the window from loading.
  if (std::string message; !writeWindowLoadDefaults(m_tavloDocument->preferences(), message)) runAlert(message, "");
  updateWindowFromSummaryForEachPatient(*results().summaryForEachPatient);
  // A result document opened from disk is for viewing only: no analysis, no saving again.
  if (m_tavloDocument->fileType() == kResultDocumentTypeName) setControls(false, m_indicator);
}

void WindowController::showRecordFields(const SummaryForEachPatient& record) {
  setFieldText(WindowField::file1, record.file1);
  setFieldText(WindowField::file2, record.file2);
  setFieldText(WindowField::totalNumberOfReads, formatLong(record.totalNumberOfReads));
  setFieldText(WindowField::readsMapped, formatLong(record.readsMapped));
  setFieldText(WindowField::readsFailedToBeMapped, formatLong(record.readsFailedToBeMapped));
}

void WindowController::updateWindowFromSummaryForEachPatient(const SummaryForEachPatient& record) {
  showRecordFields(record);
  const std::int64_t row = results().selectedPatientRowNo;
  // A negative row number means that no patient has been chosen; the fields then keep the values
  // of `record`.
  if (row >= 0) selectRowIndexes({static_cast<std::size_t>(row)});
}

// The stored row number can outlive its row, since an emptied selection leaves it as it was. Hence
// the check against the list's size; callers must be ready for a null pointer.
const SummaryForEachPatient* WindowController::currentPatient() const {
  const auto& patients = results().summaryForEachPatientMutAr;
  const std::int64_t row = results().selectedPatientRowNo;
  if (row < 0 || static_cast<std::size_t>(row) >= patients.size()) return nullptr;
  return patients[static_cast<std::size_t>(row)].get();
}

std::size_t WindowController::numberOfRowsInTableView(TableId table) const {
  if (table == TableId::patientsNo) return results().summaryForEachPatientMutAr.size();
  // The popover's rows come from its own domain, not from the patient on show, so they are counted
  // before the patient is looked up.
  if (table == TableId::popover) return m_popoverDomain ? m_popoverDomain->mutationMutAr.size() : 0;
  const SummaryForEachPatient* patient = currentPatient();
  if (patient == nullptr) return 0;
  switch (table) {
    case TableId::germlineDNAResult: return patient->germlineDNAResultMutAr.size();
    case TableId::somaticDNAResult: return patient->somaticDNAResultMutAr.size();
    case TableId::germlineRNAResult: return patient->germlineRNAResultMutAr.size();
    case TableId::somaticRNAResult: return patient->somaticRNAResultMutAr.size();
    default: return 0;
  }
}

// Mirrors numberOfRowsInTableView: a row, column or patient that is not there gives an empty text,
// so a table may ask while its list is changing size.
std::string WindowController::objectValue(TableId table, std::string_view column, std::size_t row) const {
  if (table == TableId::patientsNo) {
    const auto& patients = results().summaryForEachPatientMutAr;
    if (row >= patients.size()) return {};
    // Any column other than the sample name shows the patient number.
    return column == kSampleNameColumn ? shownSampleName(*patients[row]) : patients[row]->patientNo;
  }
  if (table == TableId::popover) {
    if (!m_popoverDomain || row >= m_popoverDomain->mutationMutAr.size()) return {};
    const Mutation& entry = *m_popoverDomain->mutationMutAr[row];
    // The popover's first two columns are identified by the texts "0" and "1", the third by a
    // named constant.
    if (column == "0") return entry.name;
    if (column == "1") return formatLong(entry.match);
    if (column == kQualityFailedColumn && m_popoverRecord) return qualityFailedText(*m_popoverRecord, entry);
    return {};
  }
  const SummaryForEachPatient* patient = currentPatient();
  if (patient == nullptr) return {};
  switch (table) {
    case TableId::germlineDNAResult: return cellOfRows(patient->germlineDNAResultMutAr, column, row);
    case TableId::somaticDNAResult: return cellOfRows(patient->somaticDNAResultMutAr, column, row);
    case TableId::germlineRNAResult: return cellOfRows(patient->germlineRNAResultMutAr, column, row);
    case TableId::somaticRNAResult: return cellOfRows(patient->somaticRNAResultMutAr, column, row);
    default: return {};
  }
}

std::optional<TextColour> WindowController::textColourForCell(TableId table, std::string_view column,
                                                              std::size_t row) const {
  // Germline DNA results, the patient list and the popover have no colours of their own; for these
  // the view is left to choose.
  if (table != TableId::somaticDNAResult && table != TableId::germlineRNAResult && table != TableId::somaticRNAResult) {
    return std::nullopt;
  }
  return textColourForResultText(objectValue(table, column, row));
}

// Settles the selection and the one row on show among it. Rows past the end of the list are
// dropped first, so tableViewSelectionDidChange can index the list by m_selectedRow.
void WindowController::selectRowIndexes(const std::set<std::size_t>& rows, std::optional<std::size_t> mostRecentRow) {
  const std::size_t rowCount = results().summaryForEachPatientMutAr.size();
  std::set<std::size_t> selection;
  for (std::size_t row : rows) {
    if (row < rowCount) selection.insert(row);
  }
  m_selectedRows = std::move(selection);
  if (m_selectedRows.empty()) {
    m_selectedRow = -1;
  } else if (mostRecentRow && m_selectedRows.contains(*mostRecentRow)) {
    m_selectedRow = static_cast<std::int64_t>(*mostRecentRow);
  } else {
    // Without a usable recent row the highest one is shown: rows 1 and 4 show 4, but 1 if that was
    // the most recent.
    m_selectedRow = static_cast<std::int64_t>(*m_selectedRows.rbegin());
  }
  // The view hears of the selection before the fields, notices and tables that follow from it.
  if (m_view != nullptr) m_view->patientSelectionChanged(m_selectedRows);
  tableViewSelectionDidChange(TableId::patientsNo);
}

void WindowController::tableViewSelectionDidChange(TableId table) {
  // An emptied selection keeps the previous patient on show.
  if (table != TableId::patientsNo || m_selectedRows.empty()) return;
  // Stored before the result tables are reloaded below, because their cells find the patient
  // through this number.
  results().selectedPatientRowNo = m_selectedRow;
  const SummaryForEachPatient& patient = *results().summaryForEachPatientMutAr[static_cast<std::size_t>(m_selectedRow)];
  // While a job runs the fields show its patient under way; they show this one once it has ended.
  if (!m_indicator) showRecordFields(patient);
  // One matching row is enough to show a notice. Each notice is set to true or false on every
  // change, so none is left over from the patient shown before.
  setNoticeVisible(NoticeId::germlineDNAResult, anyRow(patient.germlineDNAResultMutAr, [](const ReportGermlineDNA& row) {
                     return row.allelicType == v::kMutantHomozygous || row.allelicType == v::kHeterozygous ||
                            row.allelicType == v::kNotDetermined;
                   }));
  setNoticeVisible(NoticeId::somaticDNAResult, anyRow(patient.somaticDNAResultMutAr, [](const ReportSomaticDNA& row) {
                     return row.diagnosis == v::kPositive;
                   }));
  setNoticeVisible(NoticeId::germlineRNAResult, anyRow(patient.germlineRNAResultMutAr, [](const ReportGermlineRNA& row) {
                     return row.diagnosis == v::kRnaDegraded;
                   }));
  setNoticeVisible(NoticeId::somaticRNAResult, anyRow(patient.somaticRNAResultMutAr, [](const ReportSomaticRNA& row) {
                     return row.diagnosis == v::kPositive;
                   }));
  for (TableId resultTable : kResultTables) reloadTable(resultTable);
}

// An empty answer means that the command is not decided here. Copying needs a selection.
std::optional<bool> WindowController::validateMenuItem(MenuCommand command) const {
  switch (command) {
    case MenuCommand::showErrorLog:
    case MenuCommand::showThresholds: return true;
    case MenuCommand::copy: return !m_selectedRows.empty();
    default: return std::nullopt;
  }
}

// These commands are handed to the document as they are; cancelling only sets its flag.
bool WindowController::analyze() { return m_tavloDocument->analyze(); }
bool WindowController::analyzeAll() { return m_tavloDocument->analyzeAll(); }
std::string WindowController::copy() const { return m_tavloDocument->copy(); }
void WindowController::doubleClickAction(TableId table, std::int64_t row) { m_tavloDocument->doubleClickAction(table, row); }
void WindowController::cancelOperation() { m_tavloDocument->setCancelOperationFlag(true); }

void WindowController::showErrorLogWindow() {
  if (m_view != nullptr) m_view->errorLogWindowBroughtToFront();
}

// The text is stored before the view is told, so a view that reads it back during the call finds
// the new one. The setters below keep the same order.
void WindowController::setFieldText(WindowField field, const std::string& text) {
  m_fieldTexts[index(field)] = text;
  if (m_view != nullptr) m_view->fieldTextChanged(field, text);
}

void WindowController::setControls(bool analyzeButtonsEnabled, bool indicator) {
  m_analyzeButtonsEnabled = analyzeButtonsEnabled;
  m_indicator = indicator;
  if (m_view != nullptr) m_view->controlsChanged(analyzeButtonsEnabled, indicator);
}

// The heading goes only into the shown log text; m_errorLogText holds the bare messages. Unlike a
// message, a heading does not bring the log window to the front.
void WindowController::jobStarted(const JobStart& start) {
  const std::string heading = errorLogJobHeading(start);
  m_errorLogShownText += heading;
  if (m_view != nullptr) m_view->errorLogJobBegan(heading);
  m_batchProgress.jobStarted(start.patients, BatchProgress::Clock::now());
  tellJobStatus();
}

void WindowController::tellJobStatus() {
  if (m_view != nullptr) m_view->jobStatusChanged();
}

void WindowController::clearErrorLog() {
  m_errorLogText.clear();
  m_errorLogShownText.clear();
  if (m_view != nullptr) m_view->errorLogCleared();
}

// Adds to both texts, so that the shown one is the messages with the job headings between them.
void WindowController::appendToErrorLog(const std::string& message) {
  m_errorLogText += message;
  m_errorLogShownText += message;
  if (m_view == nullptr) return;
  m_view->errorLogAppended(message);
  m_view->errorLogWindowBroughtToFront();
}

// Reloading the patient list may shrink the selection, which then goes through selectRowIndexes
// like any other change. The result tables are simply passed to the view.
void WindowController::reloadTable(TableId table) {
  if (table == TableId::patientsNo) {
    // Rows that no longer exist leave the selection, as a table drops them on reloading.
    const std::size_t rowCount = results().summaryForEachPatientMutAr.size();
    if (!m_selectedRows.empty() && *m_selectedRows.rbegin() >= rowCount) {
      // A set is ordered, so everything from rowCount on is cut off in one step: of rows 0, 2 and
      // 5 in a list of 3, rows 0 and 2 remain. If 5 was on show, 2 takes its place.
      std::set<std::size_t> remaining(m_selectedRows.begin(), m_selectedRows.lower_bound(rowCount));
      std::optional<std::size_t> mostRecent;
      if (m_selectedRow >= 0) mostRecent = static_cast<std::size_t>(m_selectedRow);
      // The view reloads its rows before it is given the smaller selection, and the return below
      // keeps it from being told twice.
      if (m_view != nullptr) m_view->tableReloaded(table);
      selectRowIndexes(remaining, mostRecent);
      return;
    }
  }
  if (m_view != nullptr) m_view->tableReloaded(table);
}

void WindowController::reloadPatientAndResultTables() {
  reloadTable(TableId::patientsNo);
  for (TableId resultTable : kResultTables) reloadTable(resultTable);
}

void WindowController::runAlert(const std::string& messageText, const std::string& informativeText) {
  if (m_view != nullptr) m_view->runAlert(messageText, informativeText);
}

// The batch progress and status are brought up to date before the alert, so they are already right
// while the alert is on show.
void WindowController::jobRefused(const std::string& alert) {
  m_batchProgress.jobRefused();
  tellJobStatus();
  runAlert(alert, "");
}

void WindowController::jobMessage(const std::string& message) { appendToErrorLog(message); }

void WindowController::jobFieldChanged(WindowField field, const std::string& text) {
  setFieldText(field, text);
  // The count of reads is the one field whose change also refreshes the job status.
  if (field == WindowField::totalNumberOfReads) tellJobStatus();
}

void WindowController::jobPatientProgress(const PatientProgress& progress) {
  m_batchProgress.progressChanged(progress);
  if (m_view != nullptr) m_view->patientProgressChanged(progress);
  tellJobStatus();
}

// A patient that was not analysed is reported to the view and leaves list and selection alone. For
// an analysed one the record must already be at the end of the results, since the last row is
// taken to be its own.
void WindowController::jobPatientFinished(const PatientOutcome& outcome) {
  m_batchProgress.patientFinished(outcome, BatchProgress::Clock::now());
  tellJobStatus();
  if (outcome.kind != PatientOutcome::Kind::analysed) {
    if (m_view != nullptr) m_view->patientFailed(outcome.failure);
    return;
  }
  // The patient just listed becomes the one on show.
  reloadTable(TableId::patientsNo);
  // Replaces whatever was selected. The fields stay with the job while the indicator is on, but
  // notices and result tables change to this patient.
  selectRowIndexes({results().summaryForEachPatientMutAr.size() - 1}, std::nullopt);
}

// tableViewSelectionDidChange leaves the fields alone during a job, so they are filled here from
// the patient on show.
void WindowController::jobEnded() {
  m_batchProgress.jobEnded(BatchProgress::Clock::now());
  tellJobStatus();
  // No job's patient under way any more: the fields show the patient the tables show.
  if (const SummaryForEachPatient* patient = currentPatient()) showRecordFields(*patient);
  if (m_view != nullptr) m_view->jobFinished();
}

void WindowController::setNoticeVisible(NoticeId notice, bool visible) {
  m_noticeVisible[static_cast<std::size_t>(notice)] = visible;
  if (m_view != nullptr) m_view->noticeVisibilityChanged(notice, visible);
}

// The content is filled and the table reloaded before the view opens the popover; a refused row
// leaves the previous content untouched.
void WindowController::showPopover(TableId table, std::int64_t row) {
  if (!fillPopover(table, row)) return;
  reloadTable(TableId::popover);
  if (m_view != nullptr) m_view->popoverShown(table, static_cast<std::size_t>(row));
}

// Works out domain and comment in local variables and stores them only once the row is accepted,
// so record, comment and domain change together.
bool WindowController::fillPopover(TableId table, std::int64_t row) {
  const SummaryForEachPatient* patient = currentPatient();
  if (row < 0 || patient == nullptr) return false;
  const auto index = static_cast<std::size_t>(row);
  MutDomainPtr domain;
  std::string comment;
  switch (table) {
    case TableId::germlineDNAResult: domain = domainOfRow(patient->germlineDNAResultMutAr, index); break;
    case TableId::somaticDNAResult:
      domain = domainOfRow(patient->somaticDNAResultMutAr, index);
      // `domain` is set only for a row that exists, which makes the index good for the comment as
      // well.
      if (domain && !patient->somaticDNAResultMutAr[index]->comment.empty()) {
        comment = "False positive rate = " + patient->somaticDNAResultMutAr[index]->comment;
      }
      break;
    case TableId::germlineRNAResult: domain = domainOfRow(patient->germlineRNAResultMutAr, index); break;
    case TableId::somaticRNAResult: domain = domainOfRow(patient->somaticRNAResultMutAr, index); break;
    default: break;
  }
  // A row the table does not have is no double-click on a row.
  if (!domain && table != TableId::patientsNo && table != TableId::popover) return false;
  // currentPatient() has already found this row number to be within the list. Keeping the record
  // here ties the popover to its patient when another one is selected later.
  m_popoverRecord = results().summaryForEachPatientMutAr[static_cast<std::size_t>(results().selectedPatientRowNo)];
  m_popoverComment = std::move(comment);
  m_popoverDomain = std::move(domain);
  return true;
}

// Empty until a row with a domain has filled the popover.
std::string WindowController::popoverFiguresText() const {
  if (!m_popoverRecord || !m_popoverDomain) return {};
  return detailFiguresText(*m_popoverRecord, *m_popoverDomain);
}

std::vector<CountBar> WindowController::popoverCountBars() const {
  return m_popoverDomain ? countBars(*m_popoverDomain) : std::vector<CountBar>();
}

// The factory refers to local variables, so the document must call it before its own
// makeWindowControllers returns. Ownership goes to the document; the reference returned here is
// good only as long as the document keeps the controller.
WindowController& makeWindowControllers(TavloDocument& document, WindowView& view) {
  WindowController* made = nullptr;
  document.makeWindowControllers([&view, &made](TavloDocument& owner) {
    auto controller = std::make_unique<WindowController>(owner);
    // Set before the controller is handed over, so that what it reports from then on reaches the
    // view.
    controller->setView(&view);
    made = controller.get();
    return controller;
  });
  return *made;
}

}  // namespace tavlo
