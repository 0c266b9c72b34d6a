/*
 * Checks which menu commands are enabled while a document goes from new, through a running job, to
 * its results, and in a result document opened from a saved file. Each test writes a pair of read
 * files, opens them, starts the analysis and runs until the job has finished. The states are
 * compared as a string with one digit per command, so the digits depend on the order of the
 * command array.
 */
#include "ui/MenuValidation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "ui/WindowController.h"

namespace tavlo {
namespace {

// A command added or moved here shifts the digits in every string that enabledStates is compared
// with.
constexpr MenuCommand kCommands[] = {MenuCommand::copy,        MenuCommand::showErrorLog, MenuCommand::showThresholds,
                                     MenuCommand::preferences, MenuCommand::saveResults,  MenuCommand::makeSummaryTable,
                                     MenuCommand::analyze,     MenuCommand::analyzeAll,   MenuCommand::cancel};

// The enabled state of every command, in the order of kCommands, as "1" and "0".
std::string enabledStates(const WindowController& window) {
  std::string states;
  for (MenuCommand command : kCommands) states += validateMenuCommand(window, command) ? '1' : '0';
  return states;
}

class MenuValidationTest : public test::DocumentTest {};

TEST_F(MenuValidationTest, EachCommandFollowsTheStateOfItsWindow) {
  writePair("P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq", 30, 0);
  ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  //                                       copy log thr prefs save summary analyze all cancel
  EXPECT_EQ(enabledStates(*m_window), std::string("0") + "1" + "1" + "1" + "1" + "0" + "1" + "1" + "0") << "new";
  // The job is still running when analyze returns, so the busy state can be seen before
  // runUntilJobFinished. In it only Cancel, the error log, thresholds and preferences are enabled.
  ASSERT_TRUE(m_document->analyze());
  EXPECT_EQ(enabledStates(*m_window), std::string("0") + "1" + "1" + "1" + "0" + "0" + "0" + "0" + "1") << "busy";
  runUntilJobFinished();
  // Copy and Make Summary Table were off in the new document and are expected on now that there is
  // a patient's record.
  ASSERT_EQ(run().summaryForEachPatientMutAr.size(), 1u);
  EXPECT_EQ(enabledStates(*m_window), std::string("1") + "1" + "1" + "1" + "1" + "1" + "1" + "1" + "0")
      << "after a job";

  std::string message;
  ASSERT_TRUE(m_document->saveTAVLOFile(m_run / "run.tavlo", message)) << message;
  // A second document with its own view and window reads the saved file, so the states below come
  // from the stored results and not from the job that made them. Saving and analysing are off
  // there, while Copy and Make Summary Table stay on.
  auto opened = TavloDocument::create(m_loop, m_preferences, m_catalogueDir / "catalogue.txt", message);
  ASSERT_NE(opened, nullptr) << message;
  test::RecordingView openedView;
  ASSERT_TRUE(opened->readFromURL(m_run / "run.tavlo", kResultDocumentTypeName, openedView));
  WindowController& openedWindow = makeWindowControllers(*opened, openedView);
  openedWindow.windowDidLoad();
  EXPECT_EQ(enabledStates(openedWindow), std::string("1") + "1" + "1" + "1" + "0" + "1" + "0" + "0" + "0")
      << "result document";
}

}  // namespace
}  // namespace tavlo

namespace tavlo {
namespace {

class ExportValidationTest : public test::DocumentTest {};

// Report… and Print… follow Copy, Summary Table… and HTML Report… follow Make Summary Table, the
// overview is always there.
TEST_F(ExportValidationTest, EachExportFollowsTheCommandWhoseTextItWrites) {
  writePair("P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq", 30, 0);
  ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  const MenuCommand exports[] = {MenuCommand::exportReport, MenuCommand::exportSummaryTable,
                                 MenuCommand::exportHtmlReport, MenuCommand::print, MenuCommand::showOverview};
  // Asks the window afresh at each call, giving the digits in the order of `exports`.
  const auto states = [&] {
    std::string shown;
    for (MenuCommand command : exports) shown += validateMenuCommand(*m_window, command) ? '1' : '0';
    return shown;
  };
  EXPECT_EQ(states(), "00001") << "new";
  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();
  EXPECT_EQ(states(), "11111") << "after a job";
  // With no row selected, Report… and Print… go off, the first and fourth digits, while both
  // summary exports still work on the whole run.
  m_window->selectRowIndexes({});
  EXPECT_EQ(states(), "01101") << "nothing selected";
  for (MenuCommand command : exports) EXPECT_FALSE(menuTitle(command).empty());
}

}  // namespace
}  // namespace tavlo
