#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesStore.h"
#include "scan/MainRoutine.h"
#include "support/ResultRecordsMatch.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using tavlo::test::ProcessResult;
using tavlo::test::readFile;
using tavlo::test::runProcess;
using tavlo::test::TempDir;
using tavlo::test::writeFile;

namespace {

const std::string kCli = std::string(TAVLO_TEST_BIN_DIR) + "/tavlo-cli";
const std::string kGenerator = std::string(TAVLO_TEST_BIN_DIR) + "/tavlo-make-demo-run";
const fs::path kCatalogue = fs::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt";

// The read-1 files of the demonstration run, in the order of their sample numbers.
const std::vector<std::string> kDemoRead1InSampleOrder = {
    "Delta_S1_L001_R1_001.fastq.gz", "Bravo_S2_L001_R1_001.fastq.gz", "Echo_S4_L001_R1_001.fastq.gz",
    "Alpha_S7_L001_R1_001.fastq.gz", "Charlie_S10_L001_R1_001.fastq"};

// The records and selected row of a saved result document.
struct SavedResults {
  std::vector<tavlo::SummaryForEachPatientPtr> records;
  std::int64_t selectedRow = -2;
};

SavedResults readSaved(const fs::path& path) {
  tavlo::platform::MainLoop loop;
  tavlo::platform::PreferencesStore preferences = tavlo::platform::PreferencesStore::standardUserDefaults();
  std::string message;
  auto document = tavlo::TavloDocument::create(loop, preferences, kCatalogue, message);
  tavlo::test::RecordingView view;
  SavedResults saved;
  if (!document) {
    ADD_FAILURE() << message;
  } else if (!document->readFromURL(path, tavlo::kResultDocumentTypeName, view)) {
    ADD_FAILURE() << path << " cannot be read";
  } else {
    saved.records = document->mainRoutine().summaryForEachPatientMutAr;
    saved.selectedRow = document->mainRoutine().selectedPatientRowNo;
  }
  return saved;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    all.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return all;
}

class Merge : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(runProcess({kGenerator, "--out", demo.string()}).exitCode, 0); }

  ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    return runProcess(args, {"XDG_CONFIG_HOME=" + config.path().string()});
  }
  // Analyses every patient of the demonstration run on its own, each saved to its own document.
  std::vector<std::string> savePatientsOneByOne() {
    std::vector<std::string> documents;
    for (const std::string& read1 : kDemoRead1InSampleOrder) {
      const std::string document = (work / (read1 + ".tavlo")).string();
      auto analysed = cli({"analyze", "--save", document, (demo / read1).string()});
      EXPECT_EQ(analysed.exitCode, 0) << analysed.standardError;
      documents.push_back(document);
    }
    return documents;
  }

  TempDir config{"tavlo-cli-config"};
  TempDir work{"tavlo-merge"};
  fs::path demo = work / "demo-run";
};

}  // namespace

TEST_F(Merge, SinglePatientDocumentsJoinedInSampleOrderAreTheDirectoryJob) {
  auto all = cli({"analyze", "--all", "--save", (work / "all.tavlo").string(), "--report",
                  (work / "all-report.txt").string(), "--summary", (work / "all-summary.txt").string(), demo.string()});
  ASSERT_EQ(all.exitCode, 0) << all.standardError;

  std::vector<std::string> args = {"merge", "--save", (work / "merged.tavlo").string(), "--report",
                                   (work / "merged-report.txt").string(), "--summary",
                                   (work / "merged-summary.txt").string()};
  for (const std::string& document : savePatientsOneByOne()) args.push_back(document);
  auto merged = cli(args);
  ASSERT_EQ(merged.exitCode, 0) << merged.standardError;
  EXPECT_EQ(merged.standardOutput, "");

  EXPECT_EQ(readFile(work / "merged-report.txt"), readFile(work / "all-report.txt"));
  EXPECT_EQ(readFile(work / "merged-summary.txt"), readFile(work / "all-summary.txt"));
  const SavedResults expected = readSaved(work / "all.tavlo");
  const SavedResults actual = readSaved(work / "merged.tavlo");
  ASSERT_EQ(expected.records.size(), 5u);
  tavlo::test::expectSameRecords(expected.records, actual.records);
  EXPECT_EQ(actual.selectedRow, 4);
  EXPECT_EQ(actual.selectedRow, expected.selectedRow);
}

TEST_F(Merge, KeepsTheOrderGivenAndWritesTheSummaryWhenNoOutputIsNamed) {
  const std::vector<std::string> documents = savePatientsOneByOne();
  auto forward = cli({"merge", documents[0], documents[3]});
  auto backward = cli({"merge", documents[3], documents[0]});
  ASSERT_EQ(forward.exitCode, 0) << forward.standardError;
  ASSERT_EQ(backward.exitCode, 0) << backward.standardError;
  const std::vector<std::string> f = lines(forward.standardOutput);
  const std::vector<std::string> b = lines(backward.standardOutput);
  ASSERT_EQ(f.size(), 3u) << forward.standardOutput;
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(f[1].rfind("demo-run/Delta_S1_L001_R1_001.fastq.gz\t", 0), 0u) << f[1];
  EXPECT_EQ(f[2].rfind("demo-run/Alpha_S7_L001_R1_001.fastq.gz\t", 0), 0u) << f[2];
  EXPECT_EQ((std::vector<std::string>{b[0], b[1], b[2]}), (std::vector<std::string>{f[0], f[2], f[1]}));

  // One document alone: its patient, selected.
  auto single = cli({"merge", "--save", (work / "one.tavlo").string(), documents[0]});
  ASSERT_EQ(single.exitCode, 0) << single.standardError;
  const SavedResults one = readSaved(work / "one.tavlo");
  EXPECT_EQ(one.records.size(), 1u);
  EXPECT_EQ(one.selectedRow, 0);
}

TEST_F(Merge, RefusesAnUnreadableDocumentBeforeWritingAnything) {
  const std::vector<std::string> documents = savePatientsOneByOne();
  writeFile(work / "notes.tavlo", "just some text\n");
  const std::string target = (work / "merged.tavlo").string();
  for (const fs::path& bad : {work / "notes.tavlo", work / "missing.tavlo", fs::path(work.path())}) {
    SCOPED_TRACE(bad.string());
    auto refused = cli({"merge", "--save", target, "--summary", "-", documents[0], bad.string(), documents[1]});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.standardError.find("The file " + bad.string() + " is not a readable result document: "),
              std::string::npos)
        << refused.standardError;
    EXPECT_EQ(refused.standardOutput, "");
    EXPECT_FALSE(fs::exists(target));
  }
  auto none = cli({"merge", "--save", target});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.standardError.find("missing DOC.tavlo"), std::string::npos);
}
