/*
 * Runs the analysis on run folders that are laid out or named wrongly and checks that the answer
 * names the user's own paths. Each row of a table carries a function that fills a new folder, the
 * arguments, and the expected result; one test walks the table, puts the real folder into the
 * texts, runs the program and compares. The same loop then looks through the folder for leftover
 * working files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/CliTestNames.h"

namespace {

// The two names differ in R1 and R2 alone, which makes them a pair: the stem P_S1 gives
// P_S1_L001_R1_001.fastq and P_S1_L001_R2_001.fastq.
void writePair(const fs::path& dir, const std::string& stem) {
  writeFile(dir / (stem + "_L001_R1_001.fastq"), fastqRecords(3, 1));
  writeFile(dir / (stem + "_L001_R2_001.fastq"), fastqRecords(3, 2));
}

// A mistake a lab makes with its inputs: how the run folder is laid out, what is asked, and what
// the program must answer. `{run}` in the arguments and the expected texts stands for the folder.
struct InputMistake {
  std::string label;
  std::function<void(const fs::path& run)> layOut;
  std::vector<std::string> args;
  int exitCode;
  std::string standardError;  // the whole of it, or with `contains` a line it holds
  // Set where standard error may hold more than the expected line; otherwise the whole text must
  // match.
  bool contains = false;
  std::string standardOutputHolds = {};
};

std::string withRun(std::string text, const fs::path& run) {
  // The 5 is the length of the placeholder. The search resumes where the folder was inserted, so
  // the folder's path must not itself contain the placeholder.
  for (std::size_t at = text.find("{run}"); at != std::string::npos; at = text.find("{run}", at))
    text.replace(at, 5, run.string());
  return text;
}

// The expected exit code is 2 in the first five cases and 1 for the linked reads. The last case is
// no refusal: sample number 1001 must be accepted, with exit code 0 and the read-1 file name
// followed by a tab in the output.
const std::vector<InputMistake>& inputMistakes() {
  static const std::vector<InputMistake> mistakes = {
      {"a missing INPUT", [](const fs::path&) {}, {"analyze", "{run}/P_S1_L001_R1_001.fastq"}, 2,
       "Cannot read {run}/P_S1_L001_R1_001.fastq: No such file or directory.\n"},
      {"a missing run folder", [](const fs::path&) {}, {"analyze", "--all", "{run}/missing"}, 2,
       "Cannot read {run}/missing: No such file or directory.\n"},
      {"a run folder given without --all", [](const fs::path& run) { writePair(run, "P_S1"); }, {"analyze", "{run}"}, 2,
       "{run} is a folder: give --all to analyse its patients.\n"},
      {"a sample filter that matches no patient", [](const fs::path& run) { writePair(run, "P_S1"); },
       {"analyze", "--all", "--sample", "9", "{run}"}, 2, "No patient has the sample number 9 in {run}.\n"},
      {"an unpaired file, named",
       [](const fs::path& run) {
         writePair(run, "P_S1");
         writeFile(run / "Q_S2_L001_R2_001.fastq", fastqRecords(3, 2));
       },
       {"analyze", "--all", "{run}"}, 2, "Patient 2 has unpaired fastq file: Q_S2_L001_R2_001.fastq has no read-1 file.\n"},
      {"read 2 that is a link to read 1",
       [](const fs::path& run) {
         writeFile(run / "P_S1_L001_R1_001.fastq", fastqRecords(3, 1));
         // The link target is a bare name, which resolves beside the link, so both names lead to
         // one file inside the run folder.
         fs::create_symlink("P_S1_L001_R1_001.fastq", run / "P_S1_L001_R2_001.fastq");
       },
       {"analyze", "{run}/P_S1_L001_R1_001.fastq"}, 1,
       "{run}/P_S1_L001_R1_001.fastq and {run}/P_S1_L001_R2_001.fastq are the same file.\n", true},
      {"a sample number above 1000", [](const fs::path& run) { writePair(run, "P_S1001"); }, {"analyze", "--all", "{run}"},
       0, "", false, "P_S1001_L001_R1_001.fastq\t"},
  };
  return mistakes;
}

TEST(CliInputMistakes, EachIsNamedWithWhatTheUserGaveAndLeavesNoWorkingFile) {
  for (const InputMistake& mistake : inputMistakes()) {
    SCOPED_TRACE(mistake.label);
    // New folders for each case keep one layout, or a stored preference, from reaching the next.
    const TempDir config("tavlo-mistake-config");
    const TempDir run("tavlo-mistake-run");
    mistake.layOut(run.path());
    std::vector<std::string> args = {kCli};
    for (const std::string& arg : mistake.args) args.push_back(withRun(arg, run.path()));
    const ProcessResult result = runProcess(args, {"XDG_CONFIG_HOME=" + config.path().string()});
    EXPECT_EQ(result.exitCode, mistake.exitCode) << result.standardError;
    const std::string expected = withRun(mistake.standardError, run.path());
    if (mistake.contains)
      EXPECT_NE(result.standardError.find(expected), std::string::npos) << result.standardError;
    else
      EXPECT_EQ(result.standardError, expected);
    // With no text to look for, find answers 0 rather than npos, so cases that leave this field
    // out pass here.
    EXPECT_NE(result.standardOutput.find(mistake.standardOutputHolds), std::string::npos) << result.standardOutput;
    // A leading underscore marks a working file. The loop looks at the top level alone, and has
    // nothing to check where the layout made no files.
    for (const auto& entry : fs::directory_iterator(run.path()))
      EXPECT_NE(entry.path().filename().string().front(), '_') << entry.path();
  }
}

}  // namespace
