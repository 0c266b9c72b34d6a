/*
 * Analyses a generated run directory in one document, saves the results, opens them in a second
 * document and checks that the two agree. The run comes from a separate program, which must
 * succeed before anything else starts. Both documents use one main loop and one preferences store,
 * but each has its own view. The comparisons hold references into both documents' results, so both
 * stay alive to the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "document/DocumentFixture.h"
#include "document/TavloDocument.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesStore.h"
#include "scan/MainRoutine.h"
#include "support/ResultRecordsMatch.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"
#include "ui/WindowController.h"

namespace tavlo {
namespace {

const std::filesystem::path kCatalogue = std::filesystem::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt";

// Searches with ==, so if the list holds pointers, a row must point at the very domain object of
// its own record, not at an equal copy. An empty table passes.
template <class Rows>
bool everyRowUsesADomainOf(const Rows& rows, const MutDomainList& domains) {
  return std::all_of(rows.begin(), rows.end(), [&](const auto& row) {
    return std::find(domains.begin(), domains.end(), row->mutDomain) != domains.end();
  });
}

}  // namespace

TEST(DemonstrationRunDocument, AnalysedRunSavedAndOpenedAgainKeepsEveryFieldAndTheSharing) {
  test::TempDir dir;
  ASSERT_EQ(test::runProcess({std::string(TAVLO_TEST_BIN_DIR) + "/tavlo-make-demo-run", "--out", (dir / "run").string()})
                .exitCode,
            0);
  platform::MainLoop loop;
  test::RecordingView view(&loop);
  platform::PreferencesStore preferences = platform::PreferencesStore::standardUserDefaults();
  std::string message;
  auto analysed = TavloDocument::create(loop, preferences, kCatalogue, message);
  ASSERT_TRUE(analysed) << message;
  analysed->openRunDirectory(dir / "run");
  makeWindowControllers(*analysed, view).windowDidLoad();
  ASSERT_TRUE(analysed->analyzeAll());
  // One run is enough: view was given this loop and quits it when the job finishes. openedView
  // needs no loop, as no job runs there.
  loop.run();
  const auto& records = analysed->results().summaryForEachPatientMutAr;
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(view.errorLog, "");
  ASSERT_TRUE(analysed->saveTAVLOFile(dir / "run.tavlo", message)) << message;

  auto opened = TavloDocument::create(loop, preferences, kCatalogue, message);
  ASSERT_TRUE(opened) << message;
  test::RecordingView openedView;
  ASSERT_TRUE(opened->readFromURL(dir / "run.tavlo", kResultDocumentTypeName, openedView));
  const auto& reopened = opened->results().summaryForEachPatientMutAr;
  test::expectSameRecords(records, reopened);
  // With shared objects, the comparison above could pass by comparing them with themselves.
  EXPECT_FALSE(test::shareAnyObject(records, reopened));
  // Rows count from 0, so 4 is the last of the five patients.
  EXPECT_EQ(opened->results().selectedPatientRowNo, 4);
  EXPECT_TRUE(opened->canMakeSummaryTable());
  for (const auto& record : reopened) {
    EXPECT_TRUE(everyRowUsesADomainOf(record->germlineDNAResultMutAr, record->mutDomains));
    EXPECT_TRUE(everyRowUsesADomainOf(record->somaticDNAResultMutAr, record->mutDomains));
    EXPECT_TRUE(everyRowUsesADomainOf(record->germlineRNAResultMutAr, record->mutDomains));
    EXPECT_TRUE(everyRowUsesADomainOf(record->somaticRNAResultMutAr, record->mutDomains));
  }
  EXPECT_EQ(opened->makeSummaryTable(), analysed->makeSummaryTable());
}

}  // namespace tavlo
