// The analyze options a lab's pipeline uses: run-scoped settings, the worker count, a working
// folder and the read-name rule.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The outputs of one analysis that must not depend on how it was run.
struct Outputs {
  int exitCode = -1;
  std::string report;
  std::string summary;
  std::string document;
  std::string standardError;
};

class CliPipeline : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(runProcess({kGenerator, "--out", demo().string()}).exitCode, 0); }

  fs::path demo() const { return work / "demo"; }
  fs::path preferencesFile(const TempDir& config) const { return config / "tavlo" / "preferences.plist"; }

  ProcessResult cli(const TempDir& config, std::vector<std::string> args) const {
    args.insert(args.begin(), kCli);
    return runProcess(args, {"XDG_CONFIG_HOME=" + config.path().string()});
  }
  // `analyze --all` of the demonstration run with `options`, its outputs read back.
  Outputs analyzeDemo(const TempDir& config, const std::vector<std::string>& options) const {
    const fs::path report = work / "report.txt";
    const fs::path summary = work / "summary.txt";
    const fs::path document = work / "results.tavlo";
    std::vector<std::string> args = {"analyze", "--all", "--report", report.string(), "--summary", summary.string(),
                                     "--save", document.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(demo().string());
    const ProcessResult result = cli(config, args);
    Outputs outputs{result.exitCode, readFile(report), readFile(summary), readFile(document), result.standardError};
    fs::remove(report);
    fs::remove(summary);
    fs::remove(document);
    return outputs;
  }

  TempDir work{"tavlo-pipeline"};
};

void expectSameOutputs(const Outputs& actual, const Outputs& expected) {
  EXPECT_EQ(actual.exitCode, expected.exitCode) << actual.standardError;
  EXPECT_EQ(actual.report, expected.report);
  EXPECT_EQ(actual.summary, expected.summary);
  EXPECT_EQ(actual.document, expected.document);
  EXPECT_EQ(actual.standardError, expected.standardError);
}

}  // namespace

TEST_F(CliPipeline, RunSettingsGiveWhatTheFileWouldAndLeaveItUntouched) {
  TempDir defaultsConfig{"tavlo-config"};
  const Outputs withDefaults = analyzeDemo(defaultsConfig, {});
  ASSERT_EQ(withDefaults.exitCode, 0) << withDefaults.standardError;

  struct Case {
    std::string setting;                   // --set's argument
    std::vector<std::string> defaultsWrite;  // the same value stored in the file instead
  };
  const std::vector<Case> cases = {
      {"nD1Threshold=int:20", {"nD1Threshold", "-int", "20"}},
      {"nD1Threshold=20", {"nD1Threshold", "-string", "20"}},  // the kind of the key's default
      {"nD1Threshold=float:20.5", {"nD1Threshold", "-float", "20.5"}},
      {"calculateFalsePositiveRate=true", {"calculateFalsePositiveRate", "-bool", "true"}},
      {"copyNumberOfInternalControl=string:5000", {"copyNumberOfInternalControl", "-string", "5000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    TempDir fileConfig{"tavlo-config"};
    std::vector<std::string> write = {"defaults", "write"};
    write.insert(write.end(), c.defaultsWrite.begin(), c.defaultsWrite.end());
    ASSERT_EQ(cli(fileConfig, write).exitCode, 0);
    const Outputs fromFile = analyzeDemo(fileConfig, {});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.standardError;
    EXPECT_NE(fromFile.report, withDefaults.report) << "the value must change the calls for the case to tell";

    TempDir runConfig{"tavlo-config"};
    ASSERT_EQ(analyzeDemo(runConfig, {}).exitCode, 0);  // the defaults are in the file now
    const std::string fileBefore = readFile(preferencesFile(runConfig));
    expectSameOutputs(analyzeDemo(runConfig, {"--set", c.setting}), fromFile);
    EXPECT_EQ(readFile(preferencesFile(runConfig)), fileBefore);
  }
}

TEST_F(CliPipeline, ARepairDuringTheRunStaysWithTheRun) {
  TempDir fileConfig{"tavlo-config"};
  ASSERT_EQ(cli(fileConfig, {"defaults", "write", "nD1Threshold", "-int", "100"}).exitCode, 0);
  const Outputs repairedValue = analyzeDemo(fileConfig, {});

  TempDir runConfig{"tavlo-config"};
  ASSERT_EQ(analyzeDemo(runConfig, {}).exitCode, 0);
  const std::string fileBefore = readFile(preferencesFile(runConfig));
  // A threshold below 1 is repaired to 100 where it is read: in the run's settings, not the file.
  expectSameOutputs(analyzeDemo(runConfig, {"--set", "nD1Threshold=int:0", "--set=nD2Threshold=-3"}), repairedValue);
  EXPECT_EQ(readFile(preferencesFile(runConfig)), fileBefore);
}

TEST_F(CliPipeline, ABadRunSettingIsAUsageErrorThatChangesNothing) {
  struct Case {
    std::string setting;
    std::string named;  // what the message must say
  };
  const std::vector<Case> cases = {
      {"nd1Threshold=int:20", "unknown preference key 'nd1Threshold' (did you mean nD1Threshold?)"},
      {"ratio=1", "the known keys are leaveIntermediateFiles, calculateFalsePositiveRate, nD1Threshold"},
      {"nD1Threshold", "--set takes KEY=VALUE, not 'nD1Threshold'"},
      {"nD1Threshold=integer:20", "unknown kind 'integer' (use bool, int, float or string)"},
      {"nD1Threshold=int:2O", "int takes a whole number, not '2O'"},
      {"nD1Threshold=2O", "nD1Threshold is read as a whole number, not '2O'"},
      {"windowSizeMidi=yes", "bool takes true or false, not 'yes'"},
      {"copyNumberOfInternalControl=float:1e999", "float takes a number, not '1e999'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    TempDir config{"tavlo-config"};
    const ProcessResult result = cli(config, {"analyze", "--all", "--set", c.setting, demo().string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.standardError.find(c.named), std::string::npos) << result.standardError;
    EXPECT_TRUE(result.standardOutput.empty());
    EXPECT_TRUE(fs::is_empty(config.path())) << "nothing is stored before the arguments are known to be good";
  }
}
