// The Snakemake workflow of workflow/Snakefile against the directory job it stands for.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliTestNames.h"
#include "document/DocumentFixture.h"
#include "document/ResultDocument.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesStore.h"
#include "scan/MainRoutine.h"
#include "support/ResultRecordsMatch.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

const fs::path kSnakefile = fs::path(TAVLO_WORKFLOW_DIR) / "Snakefile";
const fs::path kCatalogue = fs::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt";

// The snakemake program on the search path, or an empty path.
fs::path findSnakemake() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / "snakemake";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::vector<tavlo::SummaryForEachPatientPtr> recordsOf(const fs::path& path) {
  tavlo::platform::MainLoop loop;
  tavlo::platform::PreferencesStore preferences = tavlo::platform::PreferencesStore::standardUserDefaults();
  std::string message;
  auto document = tavlo::TavloDocument::create(loop, preferences, kCatalogue, message);
  tavlo::test::RecordingView view;
  if (!document || !document->readFromURL(path, tavlo::kResultDocumentTypeName, view)) {
    ADD_FAILURE() << path << " cannot be read " << message;
    return {};
  }
  return document->results().summaryForEachPatientMutAr;
}

// The paths of the documents a merged document's provenance says it was merged from.
std::vector<std::string> mergedDocumentsOf(const fs::path& path) {
  tavlo::ResultDocumentContents contents;
  std::string message;
  if (!tavlo::readResultDocument(path, contents, message)) {
    ADD_FAILURE() << message;
    return {};
  }
  const tavlo::platform::PlainValue* documents = contents.provenance() ? contents.provenance()->find("documents") : nullptr;
  std::vector<std::string> paths;
  if (documents && documents->array()) {
    for (const auto& document : *documents->array()) {
      const auto* merged = document.find("path");
      paths.push_back(merged && merged->text() ? *merged->text() : "(no path)");
    }
  }
  return paths;
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Workflow : public ::testing::Test {
 protected:
  void SetUp() override {
    snakemake = findSnakemake();
    if (snakemake.empty()) GTEST_SKIP() << "snakemake is not installed: the workflow is not tried";
    ASSERT_EQ(runProcess({kGenerator, "--out", demo.string()}).exitCode, 0);
  }
  std::vector<std::string> environment() const { return {"XDG_CONFIG_HOME=" + config.path().string()}; }
  // Runs the workflow on the demonstration run with four cores; `extraConfig` is YAML.
  ProcessResult runWorkflow(const fs::path& out, const std::string& extraConfig = "") {
    const fs::path configFile = out.string() + ".yaml";
    writeFile(configFile, "run_dir: \"" + demo.string() + "\"\nout_dir: \"" + out.string() + "\"\ntavlo_cli: \"" +
                              kCli + "\"\nwork_dir: \"" + (work / "scratch").string() + "\"\n" + extraConfig);
    return runProcess({snakemake.string(), "--snakefile", kSnakefile.string(), "--directory", work.path().string(),
                       "--cores", "4", "--configfile", configFile.string()},
                      environment());
  }
  ProcessResult analyzeAll(const std::string& tag, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {kCli, "analyze", "--all", "--save", (work / (tag + ".tavlo")).string(),
                                     "--report", (work / (tag + "-report.txt")).string(), "--summary",
                                     (work / (tag + "-summary.txt")).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(demo.string());
    return runProcess(args, environment());
  }

  fs::path snakemake;
  TempDir config{"tavlo-cli-config"};
  TempDir work{"tavlo-workflow"};
  fs::path demo = work / "demo-run";
};

}  // namespace

TEST_F(Workflow, GivesTheDirectoryJobsReportSummaryAndRecords) {
  struct Case {
    const char* what;
    std::string config;                    // added to the workflow's configuration
    std::vector<std::string> analyzeArgs;  // the same for analyze --all
  };
  const std::vector<Case> cases = {
      {"defaults", "", {}},
      {"run-scoped settings", "set:\n  nD1Threshold: \"int:300\"\n  calculateFalsePositiveRate: \"bool:true\"\n",
       {"--set", "nD1Threshold=int:300", "--set", "calculateFalsePositiveRate=bool:true"}},
  };
  const std::vector<std::string> inputs = namesIn(demo);
  std::string defaultsReport;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = c.config.empty() ? "plain" : "settings";
    auto expected = analyzeAll(tag, c.analyzeArgs);
    ASSERT_EQ(expected.exitCode, 0) << expected.standardError;
    const fs::path out = work / ("out-" + tag);
    auto workflow = runWorkflow(out, c.config);
    ASSERT_EQ(workflow.exitCode, 0) << workflow.standardError;

    EXPECT_EQ(readFile(out / "report.txt"), readFile(work / (tag + "-report.txt")));
    EXPECT_EQ(readFile(out / "summary.txt"), readFile(work / (tag + "-summary.txt")));
    const auto records = recordsOf(work / (tag + ".tavlo"));
    ASSERT_EQ(records.size(), 5u);
    tavlo::test::expectSameRecords(records, recordsOf(out / "results.tavlo"));
    // The documents themselves differ in their provenance (command line, times), not in a record:
    // the merged one names every patient's document it was merged from.
    EXPECT_EQ(mergedDocumentsOf(out / "results.tavlo"),
              (std::vector<std::string>{(out / "patients" / "S1.tavlo").string(), (out / "patients" / "S2.tavlo").string(),
                                        (out / "patients" / "S4.tavlo").string(), (out / "patients" / "S7.tavlo").string(),
                                        (out / "patients" / "S10.tavlo").string()}));
    EXPECT_EQ(namesIn(out / "patients"),
              (std::vector<std::string>{"S1.tavlo", "S10.tavlo", "S2.tavlo", "S4.tavlo", "S7.tavlo"}));
    // The working copies were made in the scratch folder, and are gone; the run is as it was.
    EXPECT_EQ(namesIn(demo), inputs);
    EXPECT_TRUE(namesIn(work / "scratch").empty());
    if (c.config.empty()) defaultsReport = readFile(out / "report.txt");
  }
  // The settings reached the jobs: they change the calls.
  EXPECT_NE(readFile(work / "out-settings" / "report.txt"), defaultsReport);
}

TEST_F(Workflow, RefusesARunDirectoryTheDirectoryJobRefuses) {
  fs::remove(demo / "Bravo_S2_L001_R2_001.fastq.gz");
  auto workflow = runWorkflow(work / "out");
  EXPECT_NE(workflow.exitCode, 0);
  EXPECT_NE(workflow.standardError.find("Patient 2 has unpaired fastq file: Bravo_S2_L001_R1_001.fastq.gz has no read-2 file."), std::string::npos)
      << workflow.standardError;
  EXPECT_FALSE(fs::exists(work / "out"));
}
