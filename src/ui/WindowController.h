#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calling/ResultCells.h"
#include "calling/SummaryForEachPatient.h"
#include "catalogue/MutDomain.h"
#include "document/DocumentResults.h"
#include "document/DocumentWindow.h"
#include "ui/BatchProgress.h"
#include "ui/MenuValidation.h"
#include "ui/ResultDetail.h"
#include "ui/WindowView.h"

namespace tavlo {

class TavloDocument;

// The identifier of the patient list's column that shows the sample name.
inline constexpr std::string_view kSampleNameColumn = "sampleName";

// The question asked before a window whose job is under way closes.
inline constexpr std::string_view kCloseDuringJobQuestion = "A job is running. Stop it and close?";
// The one question asked before quitting while any window's job is under way.
inline constexpr std::string_view kQuitDuringJobQuestion = "A job is running. Stop it and quit?";

// The error log's line ahead of a job's messages: its local start time and what it analyses.
std::string errorLogJobHeading(const JobStart& start);

// The presentation logic of a document window, free of any toolkit. It holds the window's
// state, serves its tables from the document's run, follows the patient-list selection and
// forwards the window's commands to the document. A WindowView renders it. Main thread only.
class WindowController final : public DocumentWindow {
 public:
  // `tavloDocument` owns the controller and outlives it; the tables show its results.
  explicit WindowController(TavloDocument& tavloDocument);

  // The view that renders the window; it must outlive the controller or be replaced first.
  // Without a view the state is still kept (and alerts are answered at once).
  void setView(WindowView* view) { m_view = view; }
  WindowView* view() const { return m_view; }

  TavloDocument& tavloDocument() const { return *m_tavloDocument; }

  // Once the window is built: indicator off, the "copyNumberOfInternalControl" default, the
  // record in progress shown, and the analyze buttons disabled for a result document.
  void windowDidLoad();
  // Shows the record in the five fields, then selects the run's selected row (if any).
  void updateWindowFromSummaryForEachPatient(const SummaryForEachPatient& record) override;

  // Table data source: row counts, cell texts by column identifier "0".."3" (anything else,
  // or a row outside the table, gives the empty text) and the text colour of result cells
  // (none for the patient list, the germline DNA table and the popover: they keep their own).
  // The patient list shows the patient number in every column but kSampleNameColumn, which
  // shows the patient's sample name.
  std::size_t numberOfRowsInTableView(TableId table) const;
  std::string objectValue(TableId table, std::string_view columnIdentifier, std::size_t row) const;
  std::optional<TextColour> textColourForCell(TableId table, std::string_view columnIdentifier,
                                              std::size_t row) const;

  // The patient list's selection. selectRowIndexes makes `rows` the whole selection (rows
  // outside the list are dropped) with `mostRecentRow` as the selected row (the highest of
  // `rows` when not given), reports it to the view and runs the selection-change handling, so
  // a selection made by the user and one made by the document take the same way.
  void selectRowIndexes(const std::set<std::size_t>& rows, std::optional<std::size_t> mostRecentRow) override;
  void selectRowIndexes(const std::set<std::size_t>& rows) { selectRowIndexes(rows, std::nullopt); }
  const std::set<std::size_t>& selectedRowIndexes() const override { return m_selectedRows; }
  std::int64_t selectedRow() const { return m_selectedRow; }
  // Shows the patient at the selected row; does nothing for other tables or an empty selection.
  void tableViewSelectionDidChange(TableId table);

  // The window's state as rendered.
  const std::string& fieldText(WindowField field) const { return m_fieldTexts[index(field)]; }
  bool analyzeButtonsEnabled() const override { return m_analyzeButtonsEnabled; }
  bool indicator() const { return m_indicator; }
  bool noticeVisible(NoticeId notice) const { return m_noticeVisible[static_cast<std::size_t>(notice)]; }
  // The messages of the error log, and the log as its window shows it: each job's messages after
  // a line that names the job and its start.
  const std::string& errorLogText() const { return m_errorLogText; }
  const std::string& errorLogShownText() const { return m_errorLogShownText; }
  // Empties the error log (the window's Clear command).
  void clearErrorLog();
  // The status line of the job under way, or of the last one, at `now`.
  std::string jobStatusText(BatchProgress::Clock::time_point now) const { return m_batchProgress.text(now); }
  // Whether closing the window must first ask to stop the job under way.
  bool closingStopsAJob() const { return m_indicator; }

  // The result detail popover: the record and domain of the last double-click, and its comment.
  const SummaryForEachPatientPtr& summaryForEachPatientUsedForPopover() const { return m_popoverRecord; }
  const MutDomainPtr& mutDomainUsedForPopover() const { return m_popoverDomain; }
  const std::string& popoverCommentText() const { return m_popoverComment; }
  // The popover's figures under its table: the domain's depth and the patient's read quality.
  std::string popoverFiguresText() const;
  // The chart of the popover's domain: a bar per entry with its count.
  std::vector<CountBar> popoverCountBars() const;

  // Menu validation: true or false for the commands this window decides (Show Error Log, Show
  // ND1 and ND2 Threshold, Copy), none for the others.
  std::optional<bool> validateMenuItem(MenuCommand command) const;

  // Commands of the window.
  bool analyze();                            // the document's analyze(): true when a job started
  bool analyzeAll();                         // the document's analyzeAll()
  std::string copy() const;                  // the document's clipboard report of the selection
  void doubleClickAction(TableId table, std::int64_t row);  // the clicked row, -1 for none
  void cancelOperation();                    // asks a directory job to stop after its patient
  void showErrorLogWindow();

  // What the document does to the window.
  void setFieldText(WindowField field, const std::string& text);
  void setControls(bool analyzeButtonsEnabled, bool indicator) override;
  void jobStarted(const JobStart& start) override;
  void appendToErrorLog(const std::string& message) override;
  void reloadTable(TableId table) override;
  void reloadPatientAndResultTables() override;
  void runAlert(const std::string& messageText, const std::string& informativeText) override;

  // What the document's jobs tell the window.
  void jobRefused(const std::string& alert) override;
  void jobMessage(const std::string& message) override;
  void jobFieldChanged(WindowField field, const std::string& text) override;
  void jobPatientProgress(const PatientProgress& progress) override;
  void jobPatientFinished(const PatientOutcome& outcome) override;
  void jobEnded() override;

  // Fills the popover from row `row` of a result table of the current patient; false when
  // there is no such row or no current patient (nothing changes then).
  bool fillPopover(TableId table, std::int64_t row);
  // Fills the popover, reloads its table and has the view open it.
  void showPopover(TableId table, std::int64_t row) override;

 private:
  static std::size_t index(WindowField field) { return static_cast<std::size_t>(field); }
  DocumentResults& results() const;
  const SummaryForEachPatient* currentPatient() const;
  void showRecordFields(const SummaryForEachPatient& record);
  void tellJobStatus();
  void setNoticeVisible(NoticeId notice, bool visible);

  TavloDocument* m_tavloDocument;  // owns this controller
  WindowView* m_view = nullptr;    // owned by the front end

  std::array<std::string, 5> m_fieldTexts;
  bool m_analyzeButtonsEnabled = true;
  bool m_indicator = false;
  std::array<bool, 4> m_noticeVisible{};
  std::string m_errorLogText;
  std::string m_errorLogShownText;
  BatchProgress m_batchProgress;
  std::set<std::size_t> m_selectedRows;
  std::int64_t m_selectedRow = -1;

  SummaryForEachPatientPtr m_popoverRecord;
  MutDomainPtr m_popoverDomain;
  std::string m_popoverComment;
};

// Gives `document` a window controller rendered by `view` (replacing an earlier one); the
// front end then builds its window and calls windowDidLoad() on the controller.
WindowController& makeWindowControllers(TavloDocument& document, WindowView& view);

}  // namespace tavlo
