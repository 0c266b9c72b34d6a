// The analyze options a lab's pipeline uses: run-scoped settings, the worker count, a working
// folder and the read-name rule.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/CliTestNames.h"
#include "platform/ProcessorCount.h"
#include "support/RealData.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

// FASTQ records named <prefix><i><mateSuffix>, each carrying `sequence`.
std::string fastqText(int count, const std::string& prefix, const std::string& mateSuffix,
                      const std::string& sequence = "ACGTACGTACGTACGTACGT") {
  std::string text;
  // With count 1, prefix "a" and mateSuffix "/1" the text is "@a0/1", the sequence, "+" and a row
  // of F. The quality row is built from the sequence's size because a FASTQ record needs one
  // quality character for each base.
  for (int i = 0; i < count; ++i)
    text += "@" + prefix + std::to_string(i) + mateSuffix + "\n" + sequence + "\n+\n" +
            std::string(sequence.size(), 'F') + "\n";
  return text;
}

// Every file below `dir` (its path relative to `dir`) with its content and permission bits:
// what must stay as it was in a folder that is only read.
std::map<std::string, std::string> folderState(const fs::path& dir) {
  std::map<std::string, std::string> state;
  // The iterator goes into subfolders but never yields `dir` itself, so a change of that folder's
  // own mode does not show in the result.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const auto permissions = static_cast<unsigned>(entry.status().permissions());
    // The mode is written in decimal: a file of mode 0644 holding "x" becomes "420:x". A folder
    // has nothing after the colon, so its entry still tells when it appears, goes or changes mode.
    state[fs::relative(entry.path(), dir).string()] =
        std::to_string(permissions) + ":" + (entry.is_regular_file() ? readFile(entry.path()) : std::string());
  }
  return state;
}

std::vector<fs::path> entriesOf(const fs::path& dir) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path());
  // directory_iterator gives entries in no particular order; sorting makes front() and comparisons
  // the same from run to run.
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::path& entry : entriesOf(dir)) names.insert(entry.filename().string());
  return names;
}

// The outputs of one analysis that must not depend on how it was run.
struct Outputs {
  int exitCode = -1;
  std::string report;
  std::string summary;
  // Not the bytes of the saved file but the patients part of its JSON, as savedPatients cuts it
  // out.
  std::string document;
  // Compared word for word by expectSameOutputs, so a run whose messages name a folder of its own
  // cannot be compared that way.
  std::string standardError;
};

// GoogleTest makes a new fixture object for each test, so each has its own `work` folder with a
// freshly generated demonstration run and may change modes or add files there. A test passes the
// preferences folder to each call itself: sharing one between calls carries the stored preferences
// over, and a new one starts from nothing.
class CliPipeline : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test's body from running, so no test goes on without its
  // inputs.
  void SetUp() override { ASSERT_EQ(runProcess({kGenerator, "--out", demo().string()}).exitCode, 0); }

  fs::path demo() const { return work / "demo"; }
  fs::path preferencesFile(const TempDir& config) const { return config / "tavlo" / "preferences.plist"; }

  // `args` is a copy, so putting the program's name in front leaves the caller's list as it was.
  // XDG_CONFIG_HOME points the run at `config`, which keeps each test's preferences apart from
  // those of the person running it.
  ProcessResult cli(const TempDir& config, std::vector<std::string> args) const {
    args.insert(args.begin(), kCli);
    return runProcess(args, {"XDG_CONFIG_HOME=" + config.path().string()});
  }
  // `analyze --all` of the demonstration run with `options`, its outputs read back.
  Outputs analyzeDemo(const TempDir& config, const std::vector<std::string>& options) const {
    // The three output paths are the same in every call, so two runs in one test differ only by
    // `options` and the preferences.
    const fs::path report = work / "report.txt";
    const fs::path summary = work / "summary.txt";
    const fs::path document = work / "results.tavlo";
    std::vector<std::string> args = {"analyze",   "--all",          "--report", report.string(),
                                     "--summary", summary.string(), "--save",   document.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(demo().string());
    const ProcessResult result = cli(config, args);
    // The members of a braced list are evaluated from left to right, and all the outputs are read
    // before they are removed below. savedPatients starts a second run of the tool, which needs
    // the document still in place.
    Outputs outputs{result.exitCode, readFile(report), readFile(summary), savedPatients(config, document),
                    result.standardError};
    // Removed so that a later call in the same test cannot read what this one left. A path that
    // does not exist is no error for fs::remove, so this also holds after a run that wrote
    // nothing.
    fs::remove(report);
    fs::remove(summary);
    fs::remove(document);
    return outputs;
  }

  // Every patient the document holds, in full, as its JSON gives them: the document's provenance
  // (command line, times, where each preference came from) differs from run to run by design.
  std::string savedPatients(const TempDir& config, const fs::path& document) const {
    const std::string json = cli(config, {"show", "--json", "-", document.string()}).standardOutput;
    // The line break and the two spaces tie the match to a key at the first level of the indented
    // JSON. All text before it is dropped; with no such key the whole text is returned.
    const std::size_t patients = json.find("\n  \"patients\": [");
    return patients == std::string::npos ? json : json.substr(patients);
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

// Each case runs the same analysis twice, once with the value stored in the preferences file by
// `defaults write` and once with it given by --set over a file of defaults. Both must give the
// same outputs, and --set must not alter the file.
TEST_F(CliPipeline, RunSettingsGiveWhatTheFileWouldAndLeaveItUntouched) {
  TempDir defaultsConfig{"tavlo-config"};
  const Outputs withDefaults = analyzeDemo(defaultsConfig, {});
  ASSERT_EQ(withDefaults.exitCode, 0) << withDefaults.standardError;

  struct Case {
    std::string setting;                     // --set's argument
    std::vector<std::string> defaultsWrite;  // the same value stored in the file instead
  };
  const std::vector<Case> cases = {
      {"nD1Threshold=int:20", {"nD1Threshold", "-int", "20"}},
      {"nD1Threshold=20", {"nD1Threshold", "-string", "20"}},  // the kind of the key's default
      {"nD1Threshold=float:20", {"nD1Threshold", "-float", "20"}},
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
    // Without this check a setting that both ways ignored would pass: the two runs would agree
    // simply because each used the defaults.
    EXPECT_NE(fromFile.report, withDefaults.report) << "the value must change the calls for the case to tell";

    TempDir runConfig{"tavlo-config"};
    // This first run creates the preferences file, so the comparison below is between two real
    // contents and would show a value that --set had stored.
    ASSERT_EQ(analyzeDemo(runConfig, {}).exitCode, 0);  // the defaults are in the file now
    const std::string fileBefore = readFile(preferencesFile(runConfig));
    expectSameOutputs(analyzeDemo(runConfig, {"--set", c.setting}), fromFile);
    EXPECT_EQ(readFile(preferencesFile(runConfig)), fileBefore);
  }
}

TEST_F(CliPipeline, ABadRunSettingIsAUsageErrorThatChangesNothing) {
  struct Case {
    std::string setting;
    std::string named;  // what the message must say
  };
  // Several values differ from a good one by a single character: "2O" is the digit 2 and the
  // letter O, and "nd1Threshold" has a small d. With "int:" the kind's own check answers; without
  // it the message names the key and its range.
  const std::vector<Case> cases = {
      {"nd1Threshold=int:20", "unknown preference key 'nd1Threshold' (did you mean nD1Threshold?)"},
      {"ratio=1", "the known keys are leaveIntermediateFiles, calculateFalsePositiveRate, nD1Threshold"},
      {"nD1Threshold", "--set takes KEY=VALUE, not 'nD1Threshold'"},
      {"nD1Threshold=integer:20", "unknown kind 'integer' (use bool, int, float or string)"},
      {"nD1Threshold=int:2O", "int takes a whole number, not '2O'"},
      {"nD1Threshold=2O", "nD1Threshold takes a whole number from 1 to 2147483647, not '2O'"},
      {"windowSizeMidi=yes", "bool takes true or false, not 'yes'"},
      {"copyNumberOfInternalControl=float:1e999", "float takes a number, not '1e999'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    TempDir config{"tavlo-config"};
    // Each case has a new, empty preferences folder, and a good run would write its defaults
    // there. That it is still empty afterwards shows that the run stopped at its arguments.
    const ProcessResult result = cli(config, {"analyze", "--all", "--set", c.setting, demo().string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.standardError.find(c.named), std::string::npos) << result.standardError;
    EXPECT_TRUE(result.standardOutput.empty());
    EXPECT_TRUE(fs::is_empty(config.path())) << "nothing is stored before the arguments are known to be good";
  }
}

TEST_F(CliPipeline, AWorkingFolderLeavesTheInputsAsTheyWereAndGoesAtTheEnd) {
  TempDir config{"tavlo-config"};
  const Outputs besideTheInputs = analyzeDemo(config, {});
  ASSERT_EQ(besideTheInputs.exitCode, 0) << besideTheInputs.standardError;
  // Taken after the first run, so a difference found later can only come from the run with the
  // working folder.
  const auto inputsBefore = folderState(demo());

  TempDir workDir{"tavlo-work"};
  // Standard error is compared too, so a successful run may not mention the working folder.
  expectSameOutputs(analyzeDemo(config, {"--work-dir", workDir.path().string()}), besideTheInputs);
  EXPECT_EQ(folderState(demo()), inputsBefore);
  EXPECT_TRUE(fs::is_empty(workDir.path())) << "the run's folder is removed at the end";
}

TEST_F(CliPipeline, AReadOnlyInputFolderWorksWithAWorkingFolder) {
  // Root is needed twice over: to change to another user, and because permission bits do not stop
  // root itself from writing, so a read-only folder proves nothing when the tool runs as root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user who cannot write the inputs";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root for this test";
  TempDir rootConfig{"tavlo-config"};
  const Outputs asRoot = analyzeDemo(rootConfig, {});
  TempDir config{"tavlo-config"};  // the other user's own preferences
  TempDir workDir{"tavlo-work"};
  // The other user must be able to pass through `work` to reach the inputs, to store preferences
  // in `config` and to make the run's folder in `workDir`; all three belong to root.
  for (const fs::path& folder : {work.path(), config.path(), workDir.path()}) chmod(folder.c_str(), 0777);
  chmod(demo().c_str(), 0555);
  const auto inputsBefore = folderState(demo());
  // The report goes to standard output, so the unprivileged run needs no place for an output file
  // and its text can be compared directly with the report root's run wrote.
  auto asNobody = [&](std::vector<std::string> options) {
    std::vector<std::string> command = {"/usr/bin/setpriv",
                                        "--reuid=65534",
                                        "--regid=65534",
                                        "--clear-groups",
                                        kCli,
                                        "analyze",
                                        "--all",
                                        "--report",
                                        "-"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(demo().string());
    return runProcess(command, {"XDG_CONFIG_HOME=" + config.path().string()});
  };
  // Copies that are not kept touch no file: only those kept need a folder that can be written.
  const ProcessResult keptNowhere = asNobody({});
  const ProcessResult besideTheInputs = asNobody({"--set", "leaveIntermediateFiles=true"});
  const ProcessResult inWorkDir = asNobody({"--work-dir", workDir.path().string()});
  // Made writable again before the first check that can leave the test. folderState does not
  // record the mode of the folder it is given, so this does not disturb the comparison with
  // `inputsBefore`.
  chmod(demo().c_str(), 0755);
  if (inWorkDir.exitCode == 127) GTEST_SKIP() << "the unprivileged user cannot run the tool here";
  EXPECT_EQ(keptNowhere.exitCode, 0) << keptNowhere.standardError;
  EXPECT_EQ(keptNowhere.standardOutput, asRoot.report);
  EXPECT_EQ(besideTheInputs.exitCode, 1) << "without a working folder the copies to keep cannot be made";
  EXPECT_NE(besideTheInputs.standardError.find(": Permission denied.\n"), std::string::npos)
      << besideTheInputs.standardError;
  // Both searches must stop at the same place: the first "Cannot write " in the messages has to be
  // the one followed by the input folder and a name that starts with an underscore, as the copies'
  // names do.
  EXPECT_EQ(besideTheInputs.standardError.find("Cannot write " + demo().string() + "/_"),
            besideTheInputs.standardError.find("Cannot write "))
      << "the copy beside the inputs is what cannot be written";
  EXPECT_EQ(inWorkDir.exitCode, 0) << inWorkDir.standardError;
  EXPECT_EQ(inWorkDir.standardOutput, asRoot.report);
  EXPECT_EQ(folderState(demo()), inputsBefore);
  EXPECT_TRUE(fs::is_empty(workDir.path()));
}

TEST_F(CliPipeline, TheKeptFilesPreferencesKeepTheRunsFolder) {
  // One good patient and one whose read names disagree. A failed patient's partial
  // unassigned-reads file is always removed; "leaveIntermediateFiles" keeps every copy.
  TempDir inputs{"tavlo-inputs"};
  // The mates' names agree up to the space, "@g0 1:N:0:1" and "@g0 2:N:0:1", and that is enough
  // for a pair. The other patient's reads are called b0 and x0, so its first pair already fails.
  writeFile(inputs / "Good_S1_L001_R1_001.fastq", fastqText(30, "g", " 1:N:0:1"));
  writeFile(inputs / "Good_S1_L001_R2_001.fastq", fastqText(30, "g", " 2:N:0:1"));
  writeFile(inputs / "Bad_S2_L001_R1_001.fastq", fastqText(3, "b", " 1:N:0:1"));
  writeFile(inputs / "Bad_S2_L001_R2_001.fastq", fastqText(3, "x", " 2:N:0:1"));
  const auto inputsBefore = folderState(inputs.path());
  struct Case {
    std::vector<std::string> settings;
    std::set<std::string> kept;  // what the run's folder holds at the end; empty: it is gone
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"leaveFileForFailedToBeAssignedReads=true"}, {"_Good_S1_L001.failedToBeAssignedReads"}},
      {{"leaveFileForFailedToBeAssignedReads=int:1"}, {}},  // only the boolean true keeps them
      {{"leaveIntermediateFiles=true"},
       {"_Bad_S2_L001_R1_001.fastq", "_Bad_S2_L001_R2_001.fastq", "_Good_S1_L001_R1_001.fastq",
        "_Good_S1_L001_R2_001.fastq"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.empty() ? "no setting" : c.settings.front());
    TempDir config{"tavlo-config"};
    TempDir workDir{"tavlo-work"};
    std::vector<std::string> args = {"analyze", "--all", "--work-dir", workDir.path().string()};
    for (const std::string& setting : c.settings) args.insert(args.end(), {"--set", setting});
    args.push_back(inputs.path().string());
    const ProcessResult result = cli(config, args);
    // The status is 1 in every case, whatever the setting, because the patient with mismatched
    // names fails each time.
    EXPECT_EQ(result.exitCode, 1) << result.standardError;
    EXPECT_EQ(folderState(inputs.path()), inputsBefore);

    const std::vector<fs::path> runFolders = entriesOf(workDir.path());
    // A run's folder may remain only when something in it is kept: none for an empty set,
    // otherwise exactly one, which also makes front() below valid.
    ASSERT_EQ(runFolders.size(), c.kept.empty() ? 0u : 1u);
    std::string runFolder = workDir.path().string() + "/tavlo-";
    if (!c.kept.empty()) {
      runFolder = runFolders.front().string();
      EXPECT_EQ(runFolders.front().filename().string().rfind("tavlo-", 0), 0u);
      // The whole set is compared, so an extra file fails the case as well: with the unassigned
      // reads kept, the failed patient's partial file must not be there, nor any copy of the
      // inputs.
      EXPECT_EQ(namesIn(runFolder), c.kept);
      EXPECT_NE(result.standardError.find("The working files of this run are kept in " + runFolder + ".\n"),
                std::string::npos)
          << result.standardError;
    }
    // The messages name the inputs the user gave, wherever the copies were made.
    EXPECT_NE(result.standardError.find("Error occurred for files " + inputs.path().string() + "/"), std::string::npos)
        << result.standardError;
  }
}

TEST_F(CliPipeline, AWorkingFolderThatCannotBeMadeIsAUsageError) {
  TempDir config{"tavlo-config"};
  // An ordinary file stands where the folder should be. Nothing can be made below a file, not even
  // by root, so the case does not depend on who runs the tests.
  writeFile(work / "a-file", "");
  const ProcessResult result =
      cli(config, {"analyze", "--all", "--work-dir", (work / "a-file").string(), demo().string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.standardError.find("cannot make a working folder in " + (work / "a-file").string()),
            std::string::npos)
      << result.standardError;
  // The demonstration run is five patients with two read files each; an eleventh name would be a
  // copy made beside the inputs.
  EXPECT_EQ(namesIn(demo()).size(), 10u) << "nothing was analysed";
}

TEST_F(CliPipeline, EveryWorkerCountGivesTheSameResultsAndUnassignedReads) {
  TempDir config{"tavlo-config"};
  std::map<std::string, std::string> unassignedOfOneWorker;
  Outputs oneWorker;
  // "1" must stay first: its results are what the later counts are compared with. 1024 is the
  // largest count the option takes.
  for (const char* threads : {"1", "2", "8", "1024"}) {
    SCOPED_TRACE(std::string("--threads ") + threads);
    TempDir workDir{"tavlo-work"};
    const Outputs outputs = analyzeDemo(config, {"--threads", threads, "--work-dir", workDir.path().string(), "--set",
                                                 "leaveFileForFailedToBeAssignedReads=true"});
    ASSERT_EQ(outputs.exitCode, 0) << outputs.standardError;
    const std::vector<fs::path> runFolders = entriesOf(workDir.path());
    ASSERT_EQ(runFolders.size(), 1u);
    // The keys are paths relative to the run's folder, so the maps of two runs can be compared
    // although each folder has a name of its own.
    const auto unassigned = folderState(runFolders.front());
    ASSERT_EQ(unassigned.size(), 5u) << "one unassigned-reads file per patient";
    // `threads` is a char pointer; turning the other side into a std::string makes this compare
    // the text and not two addresses.
    if (threads == std::string("1")) {
      oneWorker = outputs;
      unassignedOfOneWorker = unassigned;
      oneWorker.standardError = "";  // names the run's own folder
      continue;
    }
    if (threads == std::string("1024")) {
      // More workers than processors are not started: they would only hold batches in memory.
      const std::size_t usable = tavlo::platform::usableProcessorCount();
      // On a machine with 8 usable processors the line ends "is more than the 8 processors this
      // process may use; using 8."; with a single one the word is "processor". Where 1024 or more
      // are usable, no such line is expected.
      if (usable < 1024) {
        EXPECT_NE(outputs.standardError.find("tavlo-cli: --threads 1024 is more than the " + std::to_string(usable) +
                                             (usable == 1 ? " processor" : " processors") +
                                             " this process may use; using " + std::to_string(usable) + ".\n"),
                  std::string::npos)
            << outputs.standardError;
      }
    }
    // The members are compared one by one, without expectSameOutputs, because standard error names
    // the kept folder and may carry the line about processors.
    EXPECT_EQ(outputs.report, oneWorker.report);
    EXPECT_EQ(outputs.summary, oneWorker.summary);
    EXPECT_EQ(outputs.document, oneWorker.document);
    EXPECT_EQ(unassigned, unassignedOfOneWorker);
  }
  EXPECT_EQ(analyzeDemo(config, {}).report, oneWorker.report) << "the default worker count too";
}

// Each file is analysed twice: by default its names are compared whole, so "/1" against "/2" fails
// at the first pair, and with `--read-names slash` the same pairs are accepted. Only the read-1
// file is given; the tool finds its mate.
TEST_F(CliPipeline, SlashReadNamesAreAcceptedOnlyWhenAskedFor) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  const fs::path realData = fs::path(TAVLO_REALDATA_DIR) / "fastq";
  struct Case {
    fs::path read1;
    const char* pairs;      // the pairs the read-1 file holds
    const char* firstName;  // its first read name, as the message ends with it
  };
  const std::vector<Case> cases = {
      {realData / "hmf-cancerpanel/CPCT12345678R/CPCT12345678R_HJJLGCCXX_S1_L001_R1_001.fastq.gz", "8952",
       "@ST-E00290:45:HJJLGCCXX:5:1120:10348:40477/1."},
      {realData / "ngsbits/NGSB3_S1_L001_R1_001.fastq.gz", "1196", "@PC0226:82:000000000-A8FRM:1:1101:25190:9499/1."},
      {realData / "cutadapt/CUTPAIRED_S1_L001_R1_001.fastq", "5", "@read1/1."},  // a comment follows; #5 has no suffix
  };
  TempDir config{"tavlo-config"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read1.filename().string());
    TempDir workDir{"tavlo-work"};
    const std::vector<std::string> common = {"analyze", "--work-dir", workDir.path().string(), "--report", "-"};
    auto args = common;
    args.push_back(c.read1.string());
    const ProcessResult exact = cli(config, args);
    EXPECT_EQ(exact.exitCode, 1);
    EXPECT_NE(exact.standardError.find(std::string("Two fastq files do not match at ") + c.firstName),
              std::string::npos)
        << exact.standardError;

    // Started again from `common`, since `args` already holds the read-1 path of the first run.
    args = common;
    args.insert(args.end(), {"--read-names", "slash", c.read1.string()});
    const ProcessResult slash = cli(config, args);
    EXPECT_EQ(slash.exitCode, 0) << slash.standardError;
    // The tab before the number and the line break after it make the match exact: a count of 5 is
    // not found in 50 or in 15.
    EXPECT_NE(slash.standardOutput.find(std::string("TotalNumberOfReads\t") + c.pairs + "\n"), std::string::npos)
        << slash.standardOutput.substr(0, 200);
    EXPECT_TRUE(fs::is_empty(workDir.path()));
  }
  // Names that also differ elsewhere still fail, naming read 1's name.
  TempDir inputs{"tavlo-inputs"};
  writeFile(inputs / "P_S1_L001_R1_001.fastq", fastqText(2, "a", "/1"));
  // Read 2 holds a0/2 and b0/2 against a0/1 and a1/1. The first pair agrees once the suffix is set
  // aside; the second is a1 against b0, so the message must name @a1/1.
  writeFile(inputs / "P_S1_L001_R2_001.fastq", fastqText(1, "a", "/2") + fastqText(1, "b", "/2"));
  TempDir workDir{"tavlo-work"};
  const ProcessResult mismatch = cli(config, {"analyze", "--read-names", "slash", "--work-dir", workDir.path().string(),
                                              (inputs / "P_S1_L001_R1_001.fastq").string()});
  EXPECT_EQ(mismatch.exitCode, 1);
  EXPECT_NE(mismatch.standardError.find("Two fastq files do not match at @a1/1.\n"), std::string::npos)
      << mismatch.standardError;
}

TEST_F(CliPipeline, BadPipelineOptionsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const std::vector<Case> cases = {
      {{"--threads", "0"}, "--threads takes a whole number from 1 to 1024, not '0'"},
      {{"--threads", "-2"}, "not '-2'"},
      {{"--threads", "four"}, "not 'four'"},
      {{"--threads", "1025"}, "not '1025'"},
      {{"--threads", "2", "--threads", "4"}, "--threads is given twice"},
      {{"--read-names", "loose"}, "--read-names takes exact or slash, not 'loose'"},
      {{"--work-dir"}, "the option --work-dir needs a value"},
      {{"--work-dir", ""}, "--work-dir takes a folder, not ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TempDir config{"tavlo-config"};
    std::vector<std::string> args = {"analyze", "--all"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A trailing --work-dir must stay the last argument. With the input folder after it, that
    // folder would be taken as its value and the missing value would never be noticed. The case
    // with an empty value still gets the folder.
    if (c.args.back() != "--work-dir") args.push_back(demo().string());
    const ProcessResult result = cli(config, args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.standardError.find(c.named), std::string::npos) << result.standardError;
    EXPECT_TRUE(fs::is_empty(config.path()));
  }
}

// The tool runs with a pseudo-terminal as its standard error, the test reads all that it sends
// there, and then works out what each finished line would show on a screen.
TEST_F(CliPipeline, OnATerminalEachPatientKeepsALineWithItsFinalTotals) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal to be had";
  TempDir config{"tavlo-config"};
  // Both strings are built before the fork, so the child only has to use their pointers. putenv
  // keeps the pointer it is given and makes no copy, so the string has to live until execl.
  const std::string configHome = "XDG_CONFIG_HOME=" + config.path().string();
  const std::string demoDir = demo().string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only standard error is the terminal. Standard output goes to /dev/null, so the report cannot
    // mix with the lines under test.
    dup2(slave, STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    putenv(const_cast<char*>(configHome.c_str()));
    execl(kCli.c_str(), kCli.c_str(), "analyze", "--all", demoDir.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves without running the test program's exit handlers
    // or flushing its copied buffers a second time, and the status 127 then fails the parent's
    // check.
    _exit(127);
  }
  // The parent's own copy has to go: while any slave descriptor is open, the read below would wait
  // for more even after the child has ended.
  close(slave);
  std::string shown;
  char buffer[4096];
  // Read to the end before waitpid, because a terminal holds only a limited amount and a child
  // that filled it would never exit. On Linux the read fails with EIO once the last slave is
  // closed, so an error ends the loop just as an end of file does.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;

  // What stays on the screen of each line: the text after its last redraw.
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text closed by a line break becomes a line; anything after the last one is left out.
  for (std::size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = shown.substr(start, end - start);
    // A terminal turns each "\n" into "\r\n" by default. The extra "\r" is no part of a redraw and
    // would spoil the check of the line's end.
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the terminal's own line end
    // A redraw is four characters: a return to the first column and the sequence that clears to
    // the end of the line. In "A: 10%\r\033[KA: done" the last one is found at 6, so 10 characters
    // are erased and "A: done" is left.
    if (const std::size_t redraw = line.rfind("\r\033[K"); redraw != std::string::npos) line.erase(0, redraw + 4);
    lines.push_back(line);
  }
  // The lines follow the sample numbers S1, S2, S4, S7 and S10 as numbers: neither the patients'
  // names nor a plain text sort, which puts S10 before S2, gives this order.
  const std::vector<std::string> expected = {
      "Delta_S1_L001_R1_001.fastq.gz: copied ", "Bravo_S2_L001_R1_001.fastq.gz: copied ",
      "Echo_S4_L001_R1_001.fastq.gz: copied ", "Alpha_S7_L001_R1_001.fastq.gz: copied ",
      "Charlie_S10_L001_R1_001.fastq: copied "};
  // Two entries for each line, at 2 * i and 2 * i + 1, in the order of `expected`. Mapped and
  // unassigned add up to the pairs scanned: 7140 + 4142 = 11282 for the first patient.
  const std::vector<std::string> totals = {
      "scanned 11282 pairs", ": 7140 mapped, 4142 unassigned", "scanned 7967 pairs",  ": 4870 mapped, 3097 unassigned",
      "scanned 3170 pairs",  ": 1150 mapped, 2020 unassigned", "scanned 11204 pairs", ": 7064 mapped, 4140 unassigned",
      "scanned 11107 pairs", ": 7950 mapped, 3157 unassigned"};
  // Fatal, because the loop below runs over `lines` and uses the same index in the other two
  // lists.
  ASSERT_EQ(lines.size(), expected.size()) << shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u);
    EXPECT_NE(lines[i].find(totals[2 * i]), std::string::npos);
    // The line must end with the totals, so nothing of an earlier progress text may be left after
    // them.
    EXPECT_TRUE(lines[i].ends_with(totals[2 * i + 1]));
  }
}
