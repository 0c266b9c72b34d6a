/*
 * Checks the window controller through what it reports itself and what it passes to a recording
 * view, over a document opened on small FASTQ pairs. Tests put hand-built patient records into the
 * run's list, reload the patient table and select a row; the current patient's index then decides
 * which rows, cell texts, colours and notices come back. Other tests run jobs to their end, or
 * feed job state in by hand, to check the progress fields and the error log. The order matters
 * throughout: records must be in the list before a row is selected, because rows the list lacks
 * are dropped from the selection.
 */
#include "ui/WindowController.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "calling/ClipboardReport.h"
#include "calling/PreferenceTable.h"
#include "document/DocumentFixture.h"
#include "platform/PreferencesStore.h"
#include "scan/MainRoutine.h"
#include "support/RecordBuilder.h"

namespace tavlo {
namespace {

using test::RecordBuilder;

// Fixture with one pair of empty FASTQ files opened as a document. Tests that need results add
// records through show() instead of running a job.
class WindowControllerTest : public test::DocumentTest {
 protected:
  // Both files are written before the open, which names only read 1; the first test expects the
  // read 2 name to appear in the window as well. The base set-up runs first because it prepares
  // the run folder used here.
  void SetUp() override {
    DocumentTest::SetUp();
    test::writeFile(m_run / "P1_S1_L001_R1_001.fastq", "");
    test::writeFile(m_run / "P1_S1_L001_R2_001.fastq", "");
    // A fatal failure here keeps the test body from running, so the tests can rely on a window
    // being there.
    ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  }

  // Lists the records as a finished job would and selects `row`.
  void show(std::vector<SummaryForEachPatientPtr> records, std::size_t row) {
    // The list is replaced before the selection is made, since selecting a row beyond the list
    // would select nothing. The reload tells the window that the table has changed.
    run().summaryForEachPatientMutAr = std::move(records);
    m_window->reloadTable(TableId::patientsNo);
    m_window->selectRowIndexes({row});
  }
};

TEST_F(WindowControllerTest, ALoadedWindowShowsTheRecordInProgressWithControlsReady) {
  EXPECT_EQ(m_view.fields[WindowField::file1], "P1_S1_L001_R1_001.fastq");
  EXPECT_EQ(m_view.fields[WindowField::file2], "P1_S1_L001_R2_001.fastq");
  EXPECT_EQ(m_view.fields[WindowField::totalNumberOfReads], "0");
  EXPECT_EQ(m_view.fields[WindowField::readsMapped], "0");
  EXPECT_EQ(m_view.fields[WindowField::readsFailedToBeMapped], "0");
  EXPECT_TRUE(m_window->analyzeButtonsEnabled());
  EXPECT_FALSE(m_window->indicator());
  // Nothing has been selected yet, so the view must not have received a selection, not even an
  // empty one.
  EXPECT_TRUE(m_view.selections.empty());
  for (TableId table : {TableId::patientsNo, TableId::germlineDNAResult, TableId::somaticDNAResult,
                        TableId::germlineRNAResult, TableId::somaticRNAResult, TableId::popover}) {
    EXPECT_EQ(m_window->numberOfRowsInTableView(table), 0u);
  }
}

TEST_F(WindowControllerTest, WindowLoadStoresTheCopyNumberDefaultOnlyWhereAbsent) {
  platform::PreferencesStore store = platform::PreferencesStore::standardUserDefaults();
  // The value differs from the default of 100000, so an overwrite by the load would show.
  store.setValue(preference::kCopyNumberOfInternalControl.key, std::string("250"));
  // The window has been loaded before, so this also requires that windowDidLoad can be called
  // repeatedly without harm to a stored preference.
  m_window->windowDidLoad();
  EXPECT_EQ(store.valueForKey(preference::kCopyNumberOfInternalControl.key),
            platform::PreferenceValue(std::string("250")));
  store.removeValueForKey(preference::kCopyNumberOfInternalControl.key);
  m_window->windowDidLoad();
  EXPECT_EQ(store.valueForKey(preference::kCopyNumberOfInternalControl.key),
            platform::PreferenceValue(std::string("100000")));
}

TEST_F(WindowControllerTest, AResultDocumentWindowHasItsAnalyzeButtonsDisabled) {
  // The test goes on only if the read returns something that counts as false.
  ASSERT_FALSE(m_document->readFromURL(m_run / "results.tavlo", kResultDocumentTypeName, m_view));
  // The pointer is moved to the newly made window, so the checks below look at the result
  // document's window and not at the one from the set-up. That window is loaded by hand on the
  // next line.
  m_window = &makeWindowControllers(*m_document, m_view);
  m_window->windowDidLoad();
  EXPECT_FALSE(m_window->analyzeButtonsEnabled());
  EXPECT_FALSE(m_view.buttonsEnabled);
  EXPECT_FALSE(m_document->validateUserInterfaceItem(DocumentAction::saveTAVLOFile));
  // Disabled buttons alone would not stop a call from code, so both commands must also refuse by
  // returning false.
  EXPECT_FALSE(m_window->analyze());
  EXPECT_FALSE(m_window->analyzeAll());
}

TEST_F(WindowControllerTest, ThePatientListShowsThePatientNumberInEveryColumn) {
  show({RecordBuilder("7").build(), RecordBuilder("12").build()}, 0);
  ASSERT_EQ(m_window->numberOfRowsInTableView(TableId::patientsNo), 2u);
  // Unknown identifiers such as "other" give the patient number too. The sample name column is the
  // exception and has its own test further down.
  for (const char* column : {"0", "1", "2", "3", "other"}) {
    EXPECT_EQ(m_window->objectValue(TableId::patientsNo, column, 1), "12") << column;
  }
  // With two records, row 2 is one past the end and gives empty text instead of failing.
  EXPECT_EQ(m_window->objectValue(TableId::patientsNo, "0", 2), "");
  EXPECT_FALSE(m_window->textColourForCell(TableId::patientsNo, "0", 0).has_value());
}

// Cell texts come from the record at the current patient index, with the column identifier picking
// the value. An identifier the table does not know, such as "x", gives empty text.
TEST_F(WindowControllerTest, ResultTablesShowTheCurrentPatientsRowsByColumn) {
  show({RecordBuilder("1")
            .germlineDNA("BIM", "wt/mut")
            .somaticDNA("EGFR", "Positive", "12.5%", "0.001")
            .germlineRNA("OAZ1", "RNA not degraded", "1200", "")
            .somaticRNA("ALK", "Not Detected", "0", "<100 copies")
            .build()},
       0);
  struct Cell {
    TableId table;
    const char* column;
    const char* text;
  };
  // The fourth value of a somatic DNA row, here "0.001", is not shown in column "3", which stays
  // empty; the popover test shows where that value goes. For somatic RNA the fourth value does
  // appear in column "3".
  const std::vector<Cell> cells = {
      {TableId::germlineDNAResult, "0", "BIM"},    {TableId::germlineDNAResult, "1", "wt/mut"},
      {TableId::germlineDNAResult, "2", ""},       {TableId::somaticDNAResult, "0", "EGFR"},
      {TableId::somaticDNAResult, "1", "Positive"}, {TableId::somaticDNAResult, "2", "12.5%"},
      {TableId::somaticDNAResult, "3", ""},        {TableId::germlineRNAResult, "2", "1200"},
      {TableId::germlineRNAResult, "x", ""},       {TableId::somaticRNAResult, "0", "ALK"},
      {TableId::somaticRNAResult, "1", "Not Detected"}, {TableId::somaticRNAResult, "3", "<100 copies"},
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(m_window->objectValue(cell.table, cell.column, 0), cell.text) << cell.column;
    EXPECT_EQ(m_window->numberOfRowsInTableView(cell.table), 1u);
  }
  // Each table has a single row, so row 1 is already outside it.
  EXPECT_EQ(m_window->objectValue(TableId::somaticDNAResult, "0", 1), "");
  // An index outside the patient list is no current patient.
  run().selectedPatientRowNo = 5;
  // The index is changed without telling the window, and the answer drops from 1 row to 0. The
  // tables therefore have to look up the current patient at each call and must not rely on one
  // remembered from the selection.
  EXPECT_EQ(m_window->numberOfRowsInTableView(TableId::somaticDNAResult), 0u);
  EXPECT_EQ(m_window->objectValue(TableId::somaticDNAResult, "0", 0), "");
}

// Germline DNA raises its notice as soon as one row differs from "wt/wt", so "Not Determined"
// counts as well. Somatic DNA and somatic RNA need a "Positive" row, and germline RNA needs "RNA
// degraded". A record without rows raises none.
TEST_F(WindowControllerTest, NoticesFollowTheFindingsOfTheSelectedPatient) {
  struct Case {
    SummaryForEachPatientPtr record;
    NoticeId notice;
    bool visible;
  };
  // The "Positive" row sits between two negatives to show that a later row does not take the
  // notice back. The lower-case "positive" checks that the match is exact, and "RNA not degraded"
  // that a similar text does not count.
  const std::vector<Case> cases = {
      {RecordBuilder("1").germlineDNA("BIM", "wt/wt").build(), NoticeId::germlineDNAResult, false},
      {RecordBuilder("1").germlineDNA("BIM", "wt/mut").build(), NoticeId::germlineDNAResult, true},
      {RecordBuilder("1").germlineDNA("BIM", "mut/mut").build(), NoticeId::germlineDNAResult, true},
      {RecordBuilder("1").germlineDNA("A", "wt/wt").germlineDNA("B", "Not Determined").build(), NoticeId::germlineDNAResult, true},
      {RecordBuilder("1").build(), NoticeId::germlineDNAResult, false},
      {RecordBuilder("1").somaticDNA("A", "Negative").somaticDNA("B", "Positive").somaticDNA("C", "Negative").build(),
       NoticeId::somaticDNAResult, true},
      {RecordBuilder("1").somaticDNA("A", "positive").somaticDNA("B", "ND *1").build(), NoticeId::somaticDNAResult, false},
      {RecordBuilder("1").germlineRNA("OAZ1", "RNA degraded").build(), NoticeId::germlineRNAResult, true},
      {RecordBuilder("1").germlineRNA("OAZ1", "RNA not degraded").build(), NoticeId::germlineRNAResult, false},
      {RecordBuilder("1").somaticRNA("ALK", "Positive").build(), NoticeId::somaticRNAResult, true},
      {RecordBuilder("1").somaticRNA("ALK", "Not Detected").build(), NoticeId::somaticRNAResult, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Every case follows a patient that shows all four notices, so a hidden one was hidden.
    show({RecordBuilder("0")
              .germlineDNA("BIM", "wt/mut")
              .somaticDNA("A", "Positive")
              .germlineRNA("OAZ1", "RNA degraded")
              .somaticRNA("ALK", "Positive")
              .build(),
          cases[i].record},
         0);
    // Row 1 is the case's own record; show() has just put the record with four notices on display
    // from row 0.
    m_window->selectRowIndexes({1});
    EXPECT_EQ(m_window->noticeVisible(cases[i].notice), cases[i].visible) << "case " << i;
    // The window's own answer and the last state sent to the view are compared separately, as
    // either could go stale without the other.
    EXPECT_EQ(m_view.notices[cases[i].notice], cases[i].visible) << "case " << i;
  }
}

// In the somatic and germline RNA tables the colour follows the cell's exact text: "Positive" and
// "RNA degraded" are red, their good counterparts blue, "Control Not Working" orange and other
// text black.
TEST_F(WindowControllerTest, ResultCellsAreColouredByTheirText) {
  show({RecordBuilder("1")
            .germlineDNA("BIM", "Positive")
            .somaticDNA("A", "Positive", "12.5%")
            .somaticDNA("B", "Negative", "0.0%")
            .somaticDNA("C", "positive")
            .germlineRNA("OAZ1", "RNA degraded", "3")
            .germlineRNA("OAZ2", "RNA not degraded")
            .germlineRNA("CTRL", "Control Not Working")
            .germlineRNA("CTRL2", "Not Detected")
            .somaticRNA("ALK", "Positive")
            .build()},
       0);
  // An empty colour means that the window leaves the cell's colour alone, which is different from
  // asking for black.
  struct Case {
    TableId table;
    const char* column;
    std::size_t row;
    std::optional<TextColour> colour;
  };
  // Row 2 of somatic DNA holds "positive" in lower case and so falls through to black. In germline
  // RNA, "Not Detected" is blue like "RNA not degraded".
  const std::vector<Case> cases = {
      {TableId::somaticDNAResult, "1", 0, TextColour::red},
      {TableId::somaticDNAResult, "1", 1, TextColour::blue},
      {TableId::somaticDNAResult, "1", 2, TextColour::black},
      {TableId::somaticDNAResult, "0", 0, TextColour::black},  // every column gets a colour
      {TableId::somaticDNAResult, "3", 0, TextColour::black},  // the empty text too
      {TableId::germlineRNAResult, "1", 0, TextColour::red},
      {TableId::germlineRNAResult, "1", 1, TextColour::blue},
      {TableId::germlineRNAResult, "1", 2, TextColour::orange},
      {TableId::germlineRNAResult, "1", 3, TextColour::blue},
      {TableId::somaticRNAResult, "1", 0, TextColour::red},
      {TableId::germlineDNAResult, "1", 0, std::nullopt},  // keeps its own colour
      {TableId::popover, "0", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_window->textColourForCell(c.table, c.column, c.row), c.colour) << c.column << " row " << c.row;
  }
  // Colour components run from 0.0 to 1.0, so orange has its green at half strength.
  EXPECT_DOUBLE_EQ(rgbOf(TextColour::orange).green, 0.5);
  EXPECT_DOUBLE_EQ(rgbOf(TextColour::blue).blue, 1.0);
  EXPECT_DOUBLE_EQ(rgbOf(TextColour::red).red, 1.0);
  EXPECT_DOUBLE_EQ(rgbOf(TextColour::black).red + rgbOf(TextColour::black).green + rgbOf(TextColour::black).blue, 0.0);
}

// The selection and the current patient are separate: clearing the first leaves the second, with
// its fields, notices and rows, in place.
TEST_F(WindowControllerTest, EmptyingTheSelectionKeepsThePreviousPatientOnShow) {
  show({RecordBuilder("1").totals(10, 8, 2).build(),
        RecordBuilder("2").totals(20, 15, 5).somaticDNA("A", "Positive").build()},
       1);
  EXPECT_EQ(m_window->fieldText(WindowField::totalNumberOfReads), "20");
  m_window->selectRowIndexes({});
  EXPECT_TRUE(m_window->selectedRowIndexes().empty());
  // No selected row is reported as -1, while the run's index below still names row 1.
  EXPECT_EQ(m_window->selectedRow(), -1);
  EXPECT_EQ(run().selectedPatientRowNo, 1);
  EXPECT_EQ(m_window->fieldText(WindowField::file1), "P2_S2_L001_R1_001.fastq");
  EXPECT_EQ(m_window->fieldText(WindowField::readsFailedToBeMapped), "5");
  EXPECT_TRUE(m_window->noticeVisible(NoticeId::somaticDNAResult));
  EXPECT_EQ(m_window->numberOfRowsInTableView(TableId::somaticDNAResult), 1u);
  // Copy depends on the selection and not on the current patient, so it is disabled although
  // patient 2 is still on show.
  EXPECT_FALSE(m_window->validateMenuItem(MenuCommand::copy).value());
}

TEST_F(WindowControllerTest, TheMostRecentlySelectedRowIsTheCurrentPatient) {
  show({RecordBuilder("1").build(), RecordBuilder("2").build(), RecordBuilder("3").build()}, 0);
  // The second argument names the row selected last. With rows 0 and 2 selected it makes row 0
  // current; without it, the next call ends on row 2, the highest index.
  m_window->selectRowIndexes({0, 2}, 0);
  EXPECT_EQ(run().selectedPatientRowNo, 0);
  m_window->selectRowIndexes({0, 2});
  EXPECT_EQ(run().selectedPatientRowNo, 2);
  m_window->selectRowIndexes({1, 7});  // a row the list does not have is not selected
  EXPECT_EQ(m_window->selectedRowIndexes(), (std::set<std::size_t>{1}));
  // The view receives the filtered set too, so it is not asked to select row 7 of a list of three.
  EXPECT_EQ(m_view.selections.back(), (std::set<std::size_t>{1}));
}

TEST_F(WindowControllerTest, ShowingARecordWithoutSelectedRowChangesTheFieldsOnly) {
  show({RecordBuilder("1").totals(10, 8, 2).somaticDNA("A", "Positive").build()}, 0);
  // These are copies taken before the call, so that later changes in the view can be compared with
  // them.
  const auto reloadsBefore = m_view.reloads;
  const auto selectionsBefore = m_view.selections.size();
  run().selectedPatientRowNo = -1;
  // Record 9 is not in the list, so its file name can only come from the argument. The total of -3
  // must appear as it is, without being raised to zero.
  m_window->updateWindowFromSummaryForEachPatient(*RecordBuilder("9").totals(-3, 0, 0).build());
  EXPECT_EQ(m_window->fieldText(WindowField::file1), "P9_S9_L001_R1_001.fastq");
  EXPECT_EQ(m_window->fieldText(WindowField::totalNumberOfReads), "-3");
  EXPECT_EQ(m_view.reloads, reloadsBefore);
  EXPECT_EQ(m_view.selections.size(), selectionsBefore);
  EXPECT_EQ(m_window->selectedRowIndexes(), (std::set<std::size_t>{0}));
  // The notice still belongs to patient 1, whose "Positive" row was shown before; record 9 has no
  // rows of its own.
  EXPECT_TRUE(m_window->noticeVisible(NoticeId::somaticDNAResult));

  // With a selected row, that row is selected and shown.
  run().selectedPatientRowNo = 0;
  // Record 9 is passed again, but row 0 of the list wins and the fields return to patient 1.
  m_window->updateWindowFromSummaryForEachPatient(*RecordBuilder("9").build());
  EXPECT_EQ(m_window->fieldText(WindowField::file1), "P1_S1_L001_R1_001.fastq");
}

TEST_F(WindowControllerTest, TheWindowDecidesItsOwnMenuCommandsOnly) {
  // The answer has three states: true, false, and empty for a command the window leaves to others
  // to decide. An empty answer must not be read as false.
  const std::vector<std::pair<MenuCommand, std::optional<bool>>> withoutSelection = {
      {MenuCommand::copy, false},        {MenuCommand::showErrorLog, true},     {MenuCommand::showThresholds, true},
      {MenuCommand::preferences, {}},    {MenuCommand::saveResults, {}},        {MenuCommand::makeSummaryTable, {}},
      {MenuCommand::analyze, {}},        {MenuCommand::analyzeAll, {}},         {MenuCommand::cancel, {}}};
  for (const auto& [command, answer] : withoutSelection)
    EXPECT_EQ(m_window->validateMenuItem(command), answer) << menuTitle(command);
  show({RecordBuilder("1").build()}, 0);
  EXPECT_TRUE(m_window->validateMenuItem(MenuCommand::copy).value());
}

TEST_F(WindowControllerTest, CopyReportsTheSelectedRows) {
  show({RecordBuilder("1").build(), RecordBuilder("2").build()}, 1);
  const std::string report = m_window->copy();
  // Only row 1 goes into the report, and the records come from the run's list rather than from the
  // text on screen.
  EXPECT_EQ(report, makeClipboardReport(run().summaryForEachPatientMutAr, {1}));
  EXPECT_TRUE(report.starts_with("P2_S2_L001_R1_001.fastq\n"));
}

// The popover lists the mutations of the domain behind the clicked row, with names in column "0"
// and counts in column "1". It keeps its content until another valid double click replaces it.
TEST_F(WindowControllerTest, ADoubleClickFillsThePopoverFromTheRowsDomain) {
  show({RecordBuilder("1")
            .domain("EGFR", "SomaticDNA", {{"EGFR_normal", 40}, {"EGFR_L858R", 4}, {"EGFR_T790M", -1}})
            .somaticDNA("EGFR", "Positive", "9.1%", "0.0000012345")
            .somaticDNA("EGFR", "Negative", "0.0%", "")
            .domain("BIM", "Germline", {{"BIM_wt", 7}})
            .germlineDNA("BIM", "wt/wt")
            .build()},
       0);
  m_window->doubleClickAction(TableId::somaticDNAResult, 0);
  ASSERT_EQ(m_view.popovers.size(), 1u);
  // The rate must keep its stored text; turning it into a number and back could round it or switch
  // it to exponent form.
  EXPECT_EQ(m_window->popoverCommentText(), "False positive rate = 0.0000012345");
  ASSERT_EQ(m_window->numberOfRowsInTableView(TableId::popover), 3u);
  EXPECT_EQ(m_window->objectValue(TableId::popover, "0", 1), "EGFR_L858R");
  // A negative count is shown as it is stored.
  EXPECT_EQ(m_window->objectValue(TableId::popover, "1", 2), "-1");
  EXPECT_EQ(m_window->objectValue(TableId::popover, "2", 0), "");
  // The popover holds the very record of the list, not a copy, so the pointers are equal.
  EXPECT_EQ(m_window->summaryForEachPatientUsedForPopover(), run().summaryForEachPatientMutAr[0]);

  m_window->doubleClickAction(TableId::germlineDNAResult, 0);
  // This row carries no false positive rate, so the comment left by the previous click must be
  // cleared.
  EXPECT_EQ(m_window->popoverCommentText(), "");
  ASSERT_EQ(m_window->numberOfRowsInTableView(TableId::popover), 1u);
  EXPECT_EQ(m_window->objectValue(TableId::popover, "0", 0), "BIM_wt");

  // No row, or a row the table does not have: nothing opens, nothing changes.
  m_window->doubleClickAction(TableId::somaticDNAResult, -1);
  // Somatic DNA has two rows, so index 2 is just past the end. The count below stays at 2, one for
  // each of the two clicks that opened a popover.
  m_window->doubleClickAction(TableId::somaticDNAResult, 2);
  EXPECT_EQ(m_view.popovers.size(), 2u);
  EXPECT_EQ(m_window->objectValue(TableId::popover, "0", 0), "BIM_wt");
}

TEST_F(WindowControllerTest, CommandsReachTheDocumentAndTheView) {
  // No job is running, yet the request must still reach the document's cancel flag.
  m_window->cancelOperation();
  EXPECT_TRUE(m_document->cancelOperationFlag());
  m_window->showErrorLogWindow();
  EXPECT_EQ(m_view.errorLogBroughtToFront, 1);
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

using test::RecordBuilder;

// Fixture with two pairs holding reads, for tests that run real jobs. For the second pair, the
// values 5 and 0 end as 5 reads in total, 5 of them mapped.
class WindowControllerJobTest : public test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    writePair("P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq", 3, 1);
    writePair("P2_S2_L001_R1_001.fastq", "P2_S2_L001_R2_001.fastq", 5, 0);
    ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  }
};

TEST_F(WindowControllerJobTest, DuringAJobTheFieldsShowThePatientUnderWayAfterItTheSelectedOne) {
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  // Only the first pair was opened, but Analyze All has to produce a record for both pairs in the
  // folder.
  ASSERT_EQ(run().summaryForEachPatientMutAr.size(), 2u);
  // A job whose patient under way writes its fields while another patient is selected.
  m_window->selectRowIndexes({0});
  // This puts the window into its job state by hand, so the test controls when each field changes
  // and no real job interferes.
  m_window->setControls(false, true);
  // P9 and 2000 match neither record, so finding them later proves that the selection did not
  // overwrite the job's fields.
  m_window->jobFieldChanged(WindowField::file1, "P9_S9_L001_R1_001.fastq");
  m_window->jobFieldChanged(WindowField::totalNumberOfReads, "2000");
  m_window->selectRowIndexes({1});
  EXPECT_EQ(m_window->fieldText(WindowField::file1), "P9_S9_L001_R1_001.fastq");
  EXPECT_EQ(m_window->fieldText(WindowField::totalNumberOfReads), "2000");
  // During a job only the fields are held back; the result tables follow the selection at once.
  EXPECT_EQ(m_window->numberOfRowsInTableView(TableId::somaticDNAResult),
            run().summaryForEachPatientMutAr[1]->somaticDNAResultMutAr.size());
  m_window->setControls(true, false);
  // After the controls are released and the job is reported as ended, the fields move from the
  // job's last values to the selected patient, row 1.
  m_window->jobEnded();
  EXPECT_EQ(m_window->fieldText(WindowField::file1), "P2_S2_L001_R1_001.fastq");
  EXPECT_EQ(m_window->fieldText(WindowField::file2), "P2_S2_L001_R2_001.fastq");
  EXPECT_EQ(m_window->fieldText(WindowField::totalNumberOfReads), "5");
  EXPECT_EQ(m_view.fields[WindowField::readsMapped], "5");
}

// The log has two forms: the messages alone, and the shown text, in which a heading precedes each
// job's messages. Headings must not count as messages.
TEST_F(WindowControllerJobTest, EachJobsMessagesFollowALineNamingItAndTheLogCanBeCleared) {
  m_window->appendToErrorLog("before any job\n");
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();
  const std::string shown = m_window->errorLogShownText();
  const std::string folder = m_run.path().string();
  // The search starts after the time stamp, which differs on each run. The two patterns cannot be
  // confused, as the folder path follows " Analyze " directly in the second.
  const std::size_t all = shown.find(" Analyze All " + folder + " ===\n");
  const std::size_t one = shown.find(" Analyze " + folder + "/P1_S1_L001_R1_001.fastq ===\n");
  ASSERT_NE(all, std::string::npos) << shown;
  ASSERT_NE(one, std::string::npos) << shown;
  EXPECT_TRUE(shown.starts_with("before any job\n=== ")) << shown;
  EXPECT_LT(all, one);
  // The messages themselves are the log as it was.
  EXPECT_EQ(m_window->errorLogText(), "before any job\n");
  // The single count comes from the message appended at the start; the two jobs added headings
  // only.
  EXPECT_EQ(m_view.errorLogBroughtToFront, 1) << "a heading alone brings nothing to the front";
  // Only the start is compared because the elapsed time varies. "1 patient" shows that the status
  // describes the later single analysis and not the earlier job over two patients.
  EXPECT_TRUE(m_window->jobStatusText(BatchProgress::Clock::now()).starts_with("Done: 1 patient in "))
      << m_window->jobStatusText(BatchProgress::Clock::now());
  m_window->clearErrorLog();
  EXPECT_EQ(m_window->errorLogText(), "");
  // Clearing must remove the headings along with the messages.
  EXPECT_EQ(m_window->errorLogShownText(), "");
}

TEST(ErrorLogJobHeading, NamesTheLocalStartAndWhatTheJobAnalyses) {
  std::tm local{};
  // The year is counted from 1900 and the month from 0, so a month of 2 is March and appears as
  // "03".
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  // A value of -1 lets mktime work out daylight saving time itself. Since the heading is written
  // in local time too, the expected text does not depend on the machine's time zone.
  local.tm_isdst = -1;
  const auto time = std::chrono::system_clock::from_time_t(std::mktime(&local));
  // Analyze All names just the folder, and its file name stays empty. The 8 does not appear in the
  // heading.
  EXPECT_EQ(errorLogJobHeading({JobStart::Kind::analyzeAll, "/data/run7", "", 8, time}),
            "=== 2026-03-04 09:05:07 Analyze All /data/run7 ===\n");
  EXPECT_EQ(errorLogJobHeading({JobStart::Kind::analyze, "/data/run7", "P1_S1_L001_R1_001.fastq", 1, time}),
            "=== 2026-03-04 09:05:07 Analyze /data/run7/P1_S1_L001_R1_001.fastq ===\n");
}

class WindowControllerNamesTest : public test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    writePair("P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq", 0, 0);
    ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  }
};

// The name from the sheet is preferred, but an empty one counts as missing: with only "ID-4"
// given, the column falls back to "Echo", the start of the file name, and not to the ID.
TEST_F(WindowControllerNamesTest, ThePatientListsSampleColumnShowsTheSheetsNameOrTheFilesName) {
  auto fromSheet = RecordBuilder("3").files("Delta_S3_L001_R1_001.fastq.gz", "", "/r").build();
  fromSheet->sample = SampleIdentity{"ID-3", "Patient Three", "P"};
  auto idOnly = RecordBuilder("4").files("Echo_S4_L001_R1_001.fastq.gz", "", "/r").build();
  idOnly->sample = SampleIdentity{"ID-4", "", ""};
  // No row is selected here, as the patient table reads its rows from the list itself.
  run().summaryForEachPatientMutAr = {fromSheet, idOnly,
                                      RecordBuilder("5").files("Fox_S5_L001_R1_001.fastq", "", "/r").build()};
  m_window->reloadTable(TableId::patientsNo);
  EXPECT_EQ(m_window->objectValue(TableId::patientsNo, kSampleNameColumn, 0), "Patient Three");
  EXPECT_EQ(m_window->objectValue(TableId::patientsNo, kSampleNameColumn, 1), "Echo");
  EXPECT_EQ(m_window->objectValue(TableId::patientsNo, kSampleNameColumn, 2), "Fox");
  EXPECT_EQ(m_window->objectValue(TableId::patientsNo, "0", 0), "3");
}

TEST_F(WindowControllerNamesTest, TheDetailShowsTheQualityFiguresOnlyWhereTheRecordHasThem) {
  auto record = RecordBuilder("1")
                    .domain("EGFR", "SomaticDNA", {{"EGFR_normal", 40}, {"EGFR_L858R", 10}}, 40, 10)
                    .somaticDNA("EGFR", "Positive", "20.0%")
                    .build();
  // The count is set while the record still says it has no quality figures. The popover must then
  // show "unknown" and neither 3 nor 0, which would pass for a measurement.
  record->mutDomains[0]->mutationMutAr[1]->qualityFailedPairs = 3;
  run().summaryForEachPatientMutAr = {record};
  m_window->reloadTable(TableId::patientsNo);
  m_window->selectRowIndexes({0});
  m_window->doubleClickAction(TableId::somaticDNAResult, 0);
  EXPECT_EQ(m_window->objectValue(TableId::popover, kQualityFailedColumn, 1), "unknown");
  // The depth is the sum of both counts, 40 + 10 = 50, and needs no quality figures.
  EXPECT_EQ(m_window->popoverFiguresText(),
            "Depth of EGFR: 50 reads (normal 40 + mutant 10)\nRead quality: unknown (not recorded for this patient)");

  // The list shares this record, so the changes reach the popover with the next double click and
  // no reload.
  record->hasQualityFigures = true;
  // The values are reads, bases and bases at Q30 or better: 1359 / 1510 gives 90.0%, and 1510 / 10
  // a mean length of 151.0.
  record->read1Quality = {10, 1510, 1359};
  // Without any reads both divisions would be by zero, so the text says "none read" in place of a
  // number.
  record->read2Quality = {0, 0, 0};
  m_window->doubleClickAction(TableId::somaticDNAResult, 0);
  EXPECT_EQ(m_window->objectValue(TableId::popover, kQualityFailedColumn, 1), "3");
  EXPECT_EQ(m_window->objectValue(TableId::popover, kQualityFailedColumn, 0), "0");
  EXPECT_EQ(m_window->popoverFiguresText(),
            "Depth of EGFR: 50 reads (normal 40 + mutant 10)\nRead 1: Q30 90.0%, mean length 151.0\n"
            "Read 2: Q30 none read, mean length none read");
  const std::vector<CountBar> bars = m_window->popoverCountBars();
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].name, "EGFR_normal");
  EXPECT_DOUBLE_EQ(bars[0].fraction, 1.0);
  // Bars are scaled to the largest count and not to the depth: 10 / 40 = 0.25, where a share of
  // the 50 reads would give 0.2.
  EXPECT_DOUBLE_EQ(bars[1].fraction, 0.25);
  EXPECT_EQ(bars[1].count, 10);
}

}  // namespace
}  // namespace tavlo
