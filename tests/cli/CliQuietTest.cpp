/*
 * Runs the same analysis twice through the command-line program, once without and once with
 * --quiet, and compares the two results. The input is made on the spot: one patient that can be
 * analysed and one that cannot, so both runs print messages and end with status 1. The expected
 * quiet error text is the first run's text minus its note lines.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliTestNames.h"

namespace {

// Both mates number their records from r0, so equal counts give matching pairs: fastq(2, 1) holds
// r0 and r1, each with twelve bases and twelve quality characters.
std::string fastq(int records, int mate) {
  std::string text;
  for (int i = 0; i < records; ++i)
    text += "@r" + std::to_string(i) + " " + std::to_string(mate) + ":N:0:1\nACGTACGTACGT\n+\nFFFFFFFFFFFF\n";
  return text;
}

// The lines of `text` that contain none of `left`.
std::string linesWithout(const std::string& text, const std::vector<std::string>& left) {
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    bool leftOut = false;
    for (const std::string& part : left) leftOut = leftOut || line.find(part) != std::string::npos;
    // getline drops the line break and this puts it back, so a last line without one would gain
    // it.
    if (!leftOut) kept += line + "\n";
  }
  return kept;
}

// A run that gives every note there is (a --threads cap, a working folder kept) and messages of
// the job (files of another lane, a patient that fails): --quiet leaves out the notes alone, and
// changes no output and no exit status.
TEST(CliQuiet, QuietLeavesOutTheNotesAndKeepsTheErrors) {
  TempDir config("tavlo-cli-config");
  TempDir run("tavlo-cli-run");
  writeFile(run / "Good_S1_L001_R1_001.fastq", fastq(4, 1));
  writeFile(run / "Good_S1_L001_R2_001.fastq", fastq(4, 2));
  writeFile(run / "Good_S1_L002_R1_001.fastq", fastq(4, 1));
  // Three reads against two make this patient fail.
  writeFile(run / "Bad_S2_L001_R1_001.fastq", fastq(3, 1));
  writeFile(run / "Bad_S2_L001_R2_001.fastq", fastq(2, 2));
  const auto analyze = [&](const std::string& work, bool quiet) {
    std::vector<std::string> argv = {kCli, "analyze", "--all", "--threads", "1024", "--work-dir", (run / work).string(),
                                     "--set", "leaveIntermediateFiles=true"};
    if (quiet) argv.push_back("--quiet");
    argv.push_back(run.path().string());
    return runProcess(argv, {"XDG_CONFIG_HOME=" + config.path().string()});
  };
  const ProcessResult told = analyze("work-told", false);
  const ProcessResult quiet = analyze("work-quiet", true);
  const std::vector<std::string> notes = {"tavlo-cli: --threads 1024 is more than the ",
                                          "The working files of this run are kept in "};
  // Without this check the comparison below would also pass if neither run printed the notes.
  for (const std::string& note : notes) ASSERT_NE(told.standardError.find(note), std::string::npos) << told.standardError;

  EXPECT_EQ(quiet.standardError, linesWithout(told.standardError, notes));
  // The comparison alone would hold if both runs lost their errors, so the messages are looked for
  // by themselves.
  EXPECT_NE(quiet.standardError.find("Patient 1: files of other lanes are not analysed.\n"), std::string::npos)
      << quiet.standardError;
  EXPECT_NE(quiet.standardError.find("hold different numbers of reads.\n"), std::string::npos) << quiet.standardError;
  EXPECT_NE(quiet.standardError.find("Error occurred for files "), std::string::npos) << quiet.standardError;
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.exitCode, told.exitCode);
  EXPECT_EQ(quiet.standardOutput, told.standardOutput);
  EXPECT_NE(quiet.standardOutput.find("Good"), std::string::npos) << quiet.standardOutput;
}

}  // namespace
