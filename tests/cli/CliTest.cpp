/*
 * Runs the built tavlo-cli as a child process and checks what its user meets: the exit code, both
 * output streams and the files on disk afterwards. Each test writes small FASTQ pairs, or has a
 * generator make a demonstration run, into a folder of its own and starts the tool through the
 * fixture, which points it at a private preference store. In these tests exit code 2 marks a
 * request that is refused, 1 one that could not be carried out in full, and 130 or 143 a run ended
 * by a signal. Tests of failures also compare the folder listing and the input bytes with what
 * they wrote, so a run that leaves a file behind or alters an input is noticed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/CliTestNames.h"
#include "support/GzipData.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

using tavlo::test::gzipMember;

namespace {

// Whether process `pid` holds a file in `folder` open for writing that has no name there: how a
// run writes what a kill must not leave behind.
bool writesAnUnnamedFileIn(pid_t pid, const fs::path& folder) {
  // Linux lists the open descriptors of a process under /proc/PID/fd as symbolic links, and
  // describes each one in a file of the same number under fdinfo.
  const fs::path process = "/proc/" + std::to_string(pid);
  std::error_code error;
  // With an error_code the constructor gives an end iterator when the folder cannot be opened, so
  // for a process that is already gone the loop is skipped and the answer is false.
  for (const auto& entry : fs::directory_iterator(process / "fd", error)) {
    const std::string file = fs::read_symlink(entry.path(), error).string();
    // The link of a file without a name ends in " (deleted)". The added "/" keeps /tmp/run2 from
    // matching the folder /tmp/run, and a descriptor closed since the listing sets the error and
    // is passed over.
    if (error || !file.starts_with(folder.string() + "/") || !file.ends_with(" (deleted)")) continue;
    const std::string info = readFile(process / "fdinfo" / entry.path().filename());
    const std::size_t flags = info.find("flags:");
    // The 6 skips "flags:", and strtol skips the tab after it. The number is octal: 0100001 masked
    // with O_ACCMODE leaves 1, which is O_WRONLY, so the file counts as open for writing.
    if (flags != std::string::npos && (std::strtol(info.c_str() + flags + 6, nullptr, 8) & O_ACCMODE) != O_RDONLY)
      return true;
  }
  return false;
}

// Fixture with one folder for preferences and one for inputs. GoogleTest makes a new fixture
// object for each test, so no test sees the preferences or files of another.
class Cli : public ::testing::Test {
 protected:
  // Every call within one test uses the same preference store, so a later call sees what an
  // earlier one stored; the tests of "defaults" depend on this.
  ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    return runProcess(args, {"XDG_CONFIG_HOME=" + config.path().string()});
  }
  // Names of the files in the run folder, to check that a run left nothing behind.
  std::vector<std::string> runFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(run.path())) names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so the names are sorted to be
    // comparable with a list written in the test. Subfolders are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Kept apart from the run folder, since the tool stores preferences here and they would
  // otherwise turn up in runFiles().
  TempDir config{"tavlo-cli-config"};
  TempDir run{"tavlo-cli-run"};
};

}  // namespace

TEST_F(Cli, DemonstrationRunShowsEveryKindOfCall) {
  ASSERT_EQ(runProcess({kGenerator, "--out", (run / "demo").string()}).exitCode, 0);
  auto result = cli({"analyze", "--all", "--report", "-", (run / "demo").string()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  // The tabs and newlines are part of what is searched for, so a call must fill its whole field:
  // "\tPositive\t" is not found inside a longer word. " copies\n" and "%\t" match the ends of
  // fields that begin with a number.
  for (const char* call : {"\tPositive\t", "\tNegative\t", "\tND *1\t", "\twt/wt\n", "\twt/mut\n", "\tmut/mut\n",
                           "\tRNA not degraded\t", "\tRNA degraded\t", "\tControl Not Working\t", " copies\n", "%\t"})
    EXPECT_NE(result.standardOutput.find(call), std::string::npos) << call;

  // No output option is given this time, so the summary goes to standard output.
  auto summary = cli({"analyze", "--all", (run / "demo").string()});
  ASSERT_EQ(summary.exitCode, 0) << summary.standardError;
  // rfind with start position 0 can match at the beginning only, so this asks whether the output
  // starts with the header line.
  EXPECT_EQ(summary.standardOutput.rfind("File\tMutation\tMutantCellPercent or Read#\tND *1\tOAZ-1 reads\tBIM type\n", 0), 0u);
  EXPECT_TRUE(summary.standardError.empty()) << summary.standardError;
}

TEST_F(Cli, UnpairedInputIsRefusedBeforeAnything) {
  writeFile(run / "P1_S1_L001_R1_001.fastq", fastqRecords(3, 1));
  auto single = cli({"analyze", (run / "P1_S1_L001_R1_001.fastq").string()});
  EXPECT_EQ(single.exitCode, 2);
  EXPECT_NE(single.standardError.find("Files are not paired or incompatible."), std::string::npos);

  // With --all the refusal is more exact: it names the patient, whose number 1 is the one after S
  // in the file name, and the side that has no partner.
  auto all = cli({"analyze", "--all", run.path().string()});
  EXPECT_EQ(all.exitCode, 2);
  EXPECT_NE(all.standardError.find("Patient 1 has unpaired fastq file: P1_S1_L001_R1_001.fastq has no read-2 file."), std::string::npos);
  // The input is still the one file in the folder: neither refused run has added anything.
  EXPECT_EQ(runFiles(), std::vector<std::string>{"P1_S1_L001_R1_001.fastq"});
}

TEST_F(Cli, DirectoryWithoutPatientIsReported) {
  // The folder is not empty, so the message has to come from finding no file that fits a patient.
  writeFile(run / "notes.txt", "nothing here\n");
  auto result = cli({"analyze", "--all", run.path().string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.standardError.find("No patient found in"), std::string::npos);
}

// Each failure names the side that failed: the damaged data, the input that cannot be read, or
// the file that cannot be written.
TEST_F(Cli, AFailedInputOrOutputIsNamedWithItsReason) {
  const std::string whole = gzipMember(fastqRecords(50, 1));
  std::string damaged = whole;
  // XOR with 0x55 flips four bits, so the byte is sure to change while the length stays the same.
  // That makes the data damaged without being cut short. The cast is needed because XOR works on
  // int.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
  struct Case {
    const char* what;
    std::string read1;                  // written as P1_S1_L001_R1_001.fastq.gz
    std::string read2Link;              // when given, read 2 is a symbolic link to it
    std::string unassignedLink;         // when given, the unassigned-reads file is a link to it, and kept
    std::string message;                // "<R1>", "<R2>", "<U>": the read-1 input, read-2 input, unassigned file
  };
  // In the case with trailing text the gzip member itself is whole, so the tool has to look past
  // the end of a member to refuse the file. The last two cases use sound inputs and fail at the
  // read of read 2 and at the write of the unassigned reads.
  const std::vector<Case> cases = {
      {"cut short", whole.substr(0, whole.size() / 2), "", "", "Cannot decompress <R1>: cut short.\n"},
      {"not gzip data", fastqRecords(50, 1), "", "", "Cannot decompress <R1>: not gzip data.\n"},
      {"bytes after the last member", whole + "trailing text", "", "", "Cannot decompress <R1>: not gzip data.\n"},
      {"damaged", damaged, "", "", "Cannot decompress <R1>: damaged gzip data.\n"},
      // A regular file whose reading fails: the process's own memory, read from address 0.
      {"read 2 cannot be read", whole, "/proc/self/mem", "", "Cannot read <R2>: Input/output error.\n"},
      {"the unassigned-reads file on a full disk", whole, "", "/dev/full",
       "Cannot write <U>: No space left on device.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    TempDir out("tavlo-cli-out");
    // An earlier result under the name given to --save. A run in which no patient was analysed
    // must not touch it.
    writeFile(out / "res.tavlo", "an older result document\n");
    const fs::path read1 = folder / "P1_S1_L001_R1_001.fastq.gz";
    const fs::path read2 = folder / "P1_S1_L001_R2_001.fastq";
    // The name is an underscore, then what the two inputs have in common up to the lane, then the
    // suffix. The link has to stand at exactly this name for the tool to write through it.
    const fs::path unassigned = folder / "_P1_S1_L001.failedToBeAssignedReads";
    writeFile(read1, c.read1);
    if (c.read2Link.empty()) {
      writeFile(read2, fastqRecords(50, 2));
    } else {
      // /proc/self is resolved by the process that follows the link, so the tool meets its own
      // memory here and not that of the test.
      fs::create_symlink(c.read2Link, read2);
    }
    std::vector<std::string> args = {"analyze", "--save", (out / "res.tavlo").string(), read1.string()};
    if (!c.unassignedLink.empty()) {
      fs::create_symlink(c.unassignedLink, unassigned);
      // Inserted behind the command word, which gives: analyze --set
      // leaveFileForFailedToBeAssignedReads=true --save and so on.
      args.insert(args.begin() + 1, {"--set", "leaveFileForFailedToBeAssignedReads=true"});  // only a kept one is written
    }
    auto result = cli(args);
    std::string expected = c.message + "Error occurred for files " + read1.string() + " and " + read2.string() +
                           "\nNo patient was analysed: no result was written.\n";
    // Puts the real paths in place of the marks. One replacement for each mark is enough, since no
    // message holds the same mark twice; the size of the mark is used because "<U>" is shorter
    // than the other two.
    for (const auto& [mark, path] : {std::pair{std::string("<R1>"), read1.string()},
                                     std::pair{std::string("<R2>"), read2.string()},
                                     std::pair{std::string("<U>"), unassigned.string()}})
      if (const auto at = expected.find(mark); at != std::string::npos) expected.replace(at, mark.size(), path);
    EXPECT_EQ(result.exitCode, 1);
    // The whole of standard error is compared, so an extra line, or a second reason for the same
    // failure, fails the test too.
    EXPECT_EQ(result.standardError, expected);
    EXPECT_EQ(readFile(read1), c.read1);
    // A linked read 2 is not read back: followed from here, /proc/self/mem would be the memory of
    // the test process.
    if (c.read2Link.empty()) {
      EXPECT_EQ(readFile(read2), fastqRecords(50, 2));
    }
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path())) left.insert(entry.path().filename().string());
    // The set holds the two inputs and nothing else, so after the failure the link for the
    // unassigned reads must be gone as well, although the option asked to keep that file.
    EXPECT_EQ(left, (std::set<std::string>{"P1_S1_L001_R1_001.fastq.gz", "P1_S1_L001_R2_001.fastq"}));
    EXPECT_EQ(readFile(out / "res.tavlo"), "an older result document\n");
  }
}

// A full disk under the copies: the copy names itself, not the input, as what failed. The disk
// is a small memory file system mounted over the run folder in a mount namespace of the tool's own.
// Read 2 is no gzip data, so that its line does not depend on which copy meets the full disk.
// The copies are kept: only a copy that is kept is written to a file.
TEST_F(Cli, ACopyOnAFullDiskNamesTheCopy) {
  if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "unshare is needed for a private mount";
  // Without the privilege, or in a chroot whose root is no mount point, unshare itself fails.
  if (const auto tried = runProcess({"/usr/bin/unshare", "--mount", "/bin/true"}); tried.exitCode != 0)
    GTEST_SKIP() << "no mount namespace can be made here: " << tried.standardError;
  // The inputs wait in a folder of their own because the mount hides whatever lies in the run
  // folder. The script copies them over once the mount is in place.
  TempDir source("tavlo-cli-source");
  TempDir folder("tavlo-cli-full");
  // The sizes carry the test: the compressed input must fit on the 512 KB disk along with read 2,
  // while its inflated copy must not.
  const std::string read1 = gzipMember(fastqRecords(20000, 1));  // 1.2 MB inflated
  const std::string read2 = "no gzip data";
  writeFile(source / "P1_S1_L001_R1_001.fastq.gz", read1);
  writeFile(source / "P1_S1_L001_R2_001.fastq.gz", read2);
  // The listing and the comparison are made inside the script, because the mount goes away with
  // its namespace and the test could not look at it later. Exit code 77 says that the disk could
  // not be set up, and 78 that the input was altered. The tool's own status is saved first, since
  // ls and cmp would overwrite $?.
  const std::string script = "mount -t tmpfs -o size=512k tmpfs \"$1\" || exit 77; cp \"$2\"/* \"$1\"/ || exit 77; "
                             "\"$3\" analyze --set leaveIntermediateFiles=true \"$1\"/P1_S1_L001_R1_001.fastq.gz; status=$?; ls -A \"$1\"; "
                             "cmp -s \"$1\"/P1_S1_L001_R1_001.fastq.gz \"$2\"/P1_S1_L001_R1_001.fastq.gz || exit 78; "
                             "exit $status";
  // The word "sh" after the script becomes $0, so the mount folder is $1, the source folder $2 and
  // the tool $3.
  auto result = runProcess({"/usr/bin/unshare", "--mount", "/bin/sh", "-c", script, "sh", folder.path().string(),
                            source.path().string(), kCli},
                           {"XDG_CONFIG_HOME=" + config.path().string()});
  // 77 comes from the script's preparation and not from the tool, so it skips the test and does
  // not fail it.
  if (result.exitCode == 77) GTEST_SKIP() << "no private memory file system can be mounted here";
  EXPECT_EQ(result.exitCode, 1) << result.standardError;
  // A kept copy takes the name of its input with an underscore in front and without ".gz".
  const std::string copy1 = (folder / "_P1_S1_L001_R1_001.fastq").string();
  // Both sides of the pair report their own failure, read 1 before read 2, and the lines about the
  // pair and the run follow once.
  EXPECT_EQ(result.standardError, "Cannot write " + copy1 + ": No space left on device.\nCannot decompress " +
                                      (folder / "P1_S1_L001_R2_001.fastq.gz").string() +
                                      ": not gzip data.\nError occurred for files " +
                                      (folder / "P1_S1_L001_R1_001.fastq.gz").string() + " and " +
                                      (folder / "P1_S1_L001_R2_001.fastq.gz").string() +
                                      "\nNo patient was analysed: no result was written.\n");
  // What was left on the full disk: the two inputs only.
  EXPECT_EQ(result.standardOutput, "P1_S1_L001_R1_001.fastq.gz\nP1_S1_L001_R2_001.fastq.gz\n");
}

TEST_F(Cli, MalformedPairsFailWithTheirMessages) {
  // The "@" and 599 letters make a name line of 600 characters, not counting its newline.
  const std::string longName = "@" + std::string(599, 'n') + "\nACGT\n+\nFFFF\n";
  struct Case {
    const char* what;
    std::string read1;
    std::string read2;
    std::string message;  // what standard error must hold, "<R1>"/"<R2>" standing for the inputs
  };
  // Each pair has a single defect. Records are counted from 1, so one whole record followed by
  // half of another is reported as record 2. The long name stands in both files, which keeps the
  // names equal and leaves the length as the one thing to refuse.
  const std::vector<Case> cases = {
      {"names differ", fastqRecords(2, 1), "@x 2:N:0:1\nACGT\n+\nFFFF\n@r1\nACGT\n+\nFFFF\n",
       "Two fastq files do not match at @r0.\n"},
      {"truncated record", fastqRecords(2, 1), fastqRecords(1, 2) + "@r1 2:N:0:1\nACGT\n",
       "<R2> ends in the middle of record 2.\n"},
      {"FASTA named as FASTQ", ">r0\nACGT\n>r1\nACGT\n", fastqRecords(1, 2),
       "<R1>: record 1 is not a FASTQ record: its name line does not begin with \"@\".\n"},
      {"different numbers of reads", fastqRecords(3, 1), fastqRecords(2, 2),
       "<R1> and <R2> hold different numbers of reads.\n"},
      {"name line of 600 characters", fastqRecords(1, 1) + longName, fastqRecords(1, 2) + longName,
       "Line too long in <R1>.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    writeFile(folder / "P1_S1_L001_R1_001.fastq", c.read1);
    writeFile(folder / "P1_S1_L001_R2_001.fastq", c.read2);
    auto result = cli({"analyze", (folder / "P1_S1_L001_R1_001.fastq").string()});
    std::string expected = c.message;
    const std::string input1 = (folder / "P1_S1_L001_R1_001.fastq").string();
    const std::string input2 = (folder / "P1_S1_L001_R2_001.fastq").string();
    // 4 is the length of the mark. A message without the mark is left alone, since find then gives
    // npos.
    if (auto at = expected.find("<R1>"); at != std::string::npos) expected.replace(at, 4, input1);
    if (auto at = expected.find("<R2>"); at != std::string::npos) expected.replace(at, 4, input2);
    EXPECT_EQ(result.exitCode, 1);
    // Looks for the message within standard error and does not compare the whole text, so other
    // lines may stand around it.
    EXPECT_NE(result.standardError.find(expected), std::string::npos) << result.standardError;
    EXPECT_NE(result.standardError.find("Error occurred for files " + input1 + " and " + input2 + "\n"),
              std::string::npos);
    // Reading the inputs back shows that the failed analysis has not rewritten or shortened them.
    EXPECT_EQ(readFile(folder / "P1_S1_L001_R1_001.fastq"), c.read1);
    EXPECT_EQ(readFile(folder / "P1_S1_L001_R2_001.fastq"), c.read2);
  }
}

TEST_F(Cli, APatientWhoseInputsCannotBeAnalysedFailsWithItsReason) {
  struct Case {
    const char* what;
    std::string read1Name;
    std::string read1;
    std::string read2Name;
    std::string read2;
    bool read2IsFifo;
    std::string message;  // "<R1>", "<R2>": the inputs
  };
  const std::string records = fastqRecords(20, 2);
  // An empty file and one with a lone newline both count as holding no reads. In the BGZF case the
  // second member carries on where the first ends, after record 10, so together they inflate to 20
  // whole records. Their content gives no reason to refuse them, and "cut short" can come from the
  // absent end block alone.
  const std::vector<Case> cases = {
      {"read 2 is a FIFO", "P1_S1_L001_R1_001.fastq", fastqRecords(20, 1), "P1_S1_L001_R2_001.fastq", "", true,
       "Cannot read <R2>: not a regular file.\n"},
      {"no read in either file", "P1_S1_L001_R1_001.fastq", "", "P1_S1_L001_R2_001.fastq", "\n", false,
       "<R1> and <R2> hold no reads.\n"},
      {"BGZF without its end-of-file block", "P1_S1_L001_R1_001.fastq.gz",
       gzipMember(fastqRecords(10, 1), true) + gzipMember(fastqRecords(20, 1).substr(fastqRecords(10, 1).size()), true),
       "P1_S1_L001_R2_001.fastq", records, false, "Cannot decompress <R1>: cut short.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    writeFile(folder / c.read1Name, c.read1);
    if (c.read2IsFifo) {
      // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The tool
      // has to see what kind of file it is first, or this test would hang.
      ASSERT_EQ(::mkfifo((folder / c.read2Name).c_str(), 0600), 0);
    } else {
      writeFile(folder / c.read2Name, c.read2);
    }
    auto result = cli({"analyze", "--summary", "-", (folder / c.read1Name).string()});
    const std::string input1 = (folder / c.read1Name).string();
    const std::string input2 = (folder / c.read2Name).string();
    std::string expected = c.message + "Error occurred for files " + input1 + " and " + input2 + "\n" +
                           "No patient was analysed: no result was written.\n";
    // The marks are plain character pointers in these pairs, so their length is written out as 4.
    for (const auto& [mark, path] : {std::pair{"<R1>", input1}, std::pair{"<R2>", input2}})
      if (const auto at = expected.find(mark); at != std::string::npos) expected.replace(at, 4, path);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError, expected);
    EXPECT_EQ(readFile(folder / c.read1Name), c.read1);
    // Reading the FIFO back would make the test itself wait for a writer.
    if (!c.read2IsFifo) {
      EXPECT_EQ(readFile(folder / c.read2Name), c.read2);
    }
  }
}

TEST_F(Cli, APairLeftOutForItsSampleNumberIsNamedAndFailsTheRun) {
  // The two pairs differ in size, 5 reads against 3, so that the read count in the report tells
  // which of them was analysed.
  const std::string tumor1 = fastqRecords(5, 1);
  const std::string tumor2 = fastqRecords(5, 2);
  const std::string normal1 = fastqRecords(3, 1);
  const std::string normal2 = fastqRecords(3, 2);
  writeFile(run / "Tumor_S4_L001_R1_001.fastq", tumor1);
  writeFile(run / "Tumor_S4_L001_R2_001.fastq", tumor2);
  writeFile(run / "Normal_S4_L001_R1_001.fastq", normal1);
  writeFile(run / "Normal_S4_L001_R2_001.fastq", normal2);
  // Read 1 of a second lane for the same sample. It has no read 2, yet it is reported as belonging
  // to another lane and not as unpaired.
  writeFile(run / "Tumor_S4_L002_R1_001.fastq", tumor1);
  auto result = cli({"analyze", "--all", "--report", "-", run.path().string()});
  // The run counts as failed although patient 4 was analysed, because inputs that the user gave
  // were left out.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.standardError,
            "Patient 4: files of other lanes are not analysed.\n"
            "Patient 4: Normal_S4_L001_R1_001.fastq is not analysed: another pair of files has the same sample "
            "number.\n");
  EXPECT_NE(result.standardOutput.find("Tumor_S4_L001_R1_001.fastq"), std::string::npos) << result.standardOutput;
  EXPECT_EQ(result.standardOutput.find("Normal_S4"), std::string::npos) << result.standardOutput;
  // 5 is the Tumor pair of lane 1 by itself. Normal would give 3, and the two pairs taken together
  // 8.
  EXPECT_NE(result.standardOutput.find("TotalNumberOfReads\t5\n"), std::string::npos) << result.standardOutput;
  EXPECT_EQ(runFiles(), (std::vector<std::string>{"Normal_S4_L001_R1_001.fastq", "Normal_S4_L001_R2_001.fastq",
                                                  "Tumor_S4_L001_R1_001.fastq", "Tumor_S4_L001_R2_001.fastq",
                                                  "Tumor_S4_L002_R1_001.fastq"}));
  EXPECT_EQ(readFile(run / "Normal_S4_L001_R1_001.fastq"), normal1);
  EXPECT_EQ(readFile(run / "Tumor_S4_L001_R2_001.fastq"), tumor2);
}

TEST_F(Cli, EmptyReadTwoSequenceIsReadButNotCounted) {
  writeFile(run / "P1_S1_L001_R1_001.fastq", fastqRecords(3, 1));
  // The third record has its four lines, but those for the sequence and the quality are empty. Its
  // name r2 matches read 1, so the pair is well formed.
  writeFile(run / "P1_S1_L001_R2_001.fastq", fastqRecords(2, 2) + "@r2 2:N:0:1\n\n+\n\n");
  auto result = cli({"analyze", "--report", "-", (run / "P1_S1_L001_R1_001.fastq").string()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  // Three pairs are read and two are counted: the one with the empty read-2 sequence is missing
  // from the total.
  EXPECT_NE(result.standardOutput.find("TotalNumberOfReads\t2\n"), std::string::npos) << result.standardOutput;
  EXPECT_EQ(runFiles(), (std::vector<std::string>{"P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq"}));
}

TEST_F(Cli, ReadOnlyInputDirectoryFailsThePatientAndChangesNothing) {
  const std::string read1 = gzipMember(fastqRecords(20, 1));
  const std::string read2 = fastqRecords(20, 2);
  writeFile(run / "P1_S1_L001_R1_001.fastq.gz", read1);
  writeFile(run / "P1_S1_L001_R2_001.fastq", read2);
  // Without write permission on the folder its files can still be read, but no file can be made in
  // it or removed from it.
  chmod(run.path().c_str(), 0555);
  // The tool may run as another user below, who must still be able to store preferences here.
  chmod(config.path().c_str(), 0777);
  // Kept copies are made beside the inputs; copies that are not kept touch no file.
  std::vector<std::string> command = {kCli, "analyze", "--set", "leaveIntermediateFiles=true",
                                      (run / "P1_S1_L001_R1_001.fastq.gz").string()};
  if (geteuid() == 0) {
    // Root writes anywhere: run the tool as an unprivileged user instead.
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root for this test";
    // 65534 is the usual number of the "nobody" user and group. Clearing the supplementary groups
    // drops any access the process would keep through root's groups.
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  auto result = runProcess(command, {"XDG_CONFIG_HOME=" + config.path().string()});
  // The folder gets its write permission back before the checks and the skip below, because its
  // files could not be removed without it.
  chmod(run.path().c_str(), 0755);
  if (result.exitCode == 127) GTEST_SKIP() << "the unprivileged user cannot run the tool here";
  EXPECT_EQ(result.exitCode, 1) << result.standardError;
  EXPECT_NE(result.standardError.find("Error occurred for files "), std::string::npos) << result.standardError;
  // The inputs stand alone, so no kept copy, whole or partial, was made beside them.
  EXPECT_EQ(runFiles(), (std::vector<std::string>{"P1_S1_L001_R1_001.fastq.gz", "P1_S1_L001_R2_001.fastq"}));
  EXPECT_EQ(readFile(run / "P1_S1_L001_R1_001.fastq.gz"), read1);
  EXPECT_EQ(readFile(run / "P1_S1_L001_R2_001.fastq"), read2);
}

TEST_F(Cli, UnusableCatalogueStopsBeforeAnalysis) {
  const std::string read1 = fastqRecords(3, 1);
  const std::string read2 = fastqRecords(3, 2);
  writeFile(run / "P1_S1_L001_R1_001.fastq", read1);
  writeFile(run / "P1_S1_L001_R2_001.fastq", read2);
  writeFile(run / "res.tavlo", "the results of an earlier run");
  TempDir catalogues{"tavlo-cli-catalogues"};
  // These files can be read but hold no usable catalogue, each in its own way: the FASTA file has
  // ">" lines but no "*" line to open a domain, README has neither, and headers.txt opens two
  // domains without a single entry.
  writeFile(catalogues / "panel.fasta", ">KRAS_G12D\nGTTGGAGCTGATGGCGTAGG\n>BRAF_V600E\nCTAGCTACAGAGAAATCTCG\n");
  writeFile(catalogues / "README", "# Panel\n\nThe catalogue lies elsewhere.\n");
  writeFile(catalogues / "headers.txt", "*GeneA SomaticDNA\n*GeneB SomaticDNA\n");
  ASSERT_EQ(::mkfifo((catalogues / "fifo").c_str(), 0600), 0);
  const std::string noEntries = " holds no domain with entries.\n";
  const std::string notRegular = " cannot be read: not a regular file.\n";
  // Each path is paired with the end of its message. /dev/null would read as an empty file, so its
  // message shows that the kind of file is checked before the content.
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {catalogues / "missing.txt", " cannot be read: No such file or directory.\n"},
      {catalogues / "panel.fasta", noEntries},
      {catalogues / "README", noEntries},
      {catalogues / "headers.txt", noEntries},
      {"/dev/null", notRegular},
      {catalogues.path(), notRegular},
      {catalogues / "fifo", notRegular},  // refused at once, not waiting for a writer
  };
  for (const auto& [catalogue, problem] : cases) {
    SCOPED_TRACE(catalogue.string());
    // The inputs are sound and --save names an existing file, so an analysis started too early
    // would show in that file or in the run folder.
    auto result = cli({"analyze", "--catalogue", catalogue.string(), "--save", (run / "res.tavlo").string(),
                       (run / "P1_S1_L001_R1_001.fastq").string()});
    EXPECT_EQ(result.exitCode, 2);
    // The whole text is compared: the catalogue is the one thing reported, with no word about the
    // patient.
    EXPECT_EQ(result.standardError, "The catalogue " + catalogue.string() + problem);
    EXPECT_TRUE(result.standardOutput.empty()) << result.standardOutput;
    EXPECT_EQ(runFiles(),
              (std::vector<std::string>{"P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq", "res.tavlo"}));
    EXPECT_EQ(readFile(run / "P1_S1_L001_R1_001.fastq"), read1);
    EXPECT_EQ(readFile(run / "P1_S1_L001_R2_001.fastq"), read2);
    EXPECT_EQ(readFile(run / "res.tavlo"), "the results of an earlier run");
  }
}

TEST_F(Cli, CatalogueNumbersOutsideTheStatisticsRangesAreWarnedAbout) {
  writeFile(run / "P1_S1_L001_R1_001.fastq", fastqRecords(3, 1));
  writeFile(run / "P1_S1_L001_R2_001.fastq", fastqRecords(3, 2));
  // The three numbers after R1R2 are the background frequency, the false-positive rate and the
  // false-negative rate. The entry mut1 has nan and 0 for the first two, mut2 has 1 for the first
  // and 1.5 for the third, and the entry GeneA_normal is within all the ranges.
  writeFile(run / "catalogue.txt",
            "*GeneA SomaticDNA\n"
            ">GeneA_normal ACGTA CGTAC R1R2 0.001 0.01 0.01 500\nACGTACGTAC\n"
            ">GeneA_mut1 ACGTA CGTAC R1R2 nan 0 0.01 500\nACGTACGTAC\n"
            ">GeneA_mut2 ACGTA CGTAC R1R2 1 0.01 1.5 500\nACGTACGTAC\n");
  auto result = cli({"analyze", "--catalogue", (run / "catalogue.txt").string(), "--summary", "-",
                     (run / "P1_S1_L001_R1_001.fastq").string()});
  // The values are warned about and do not stop the run: it ends with 0 and the summary still
  // lists the pair.
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  const std::string entry = "The catalogue entry GeneA_mut";
  // Four warnings, in the order of the entries and, within an entry, of its fields. A frequency of
  // 0 is allowed, while a rate of 0 is not; 1 is outside the range for both.
  EXPECT_EQ(result.standardError,
            entry + "1 of domain GeneA has the background frequency nan; the statistics need a value from 0 up to "
                    "below 1.\n" +
                entry + "1 of domain GeneA has the false-positive rate 0; the statistics need a value above 0 and "
                        "below 1.\n" +
                entry + "2 of domain GeneA has the background frequency 1; the statistics need a value from 0 up to "
                        "below 1.\n" +
                entry + "2 of domain GeneA has the false-negative rate 1.5; the statistics need a value above 0 and "
                        "below 1.\n");
  EXPECT_NE(result.standardOutput.find("P1_S1_L001_R1_001.fastq"), std::string::npos) << result.standardOutput;
}

TEST_F(Cli, UsageErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // Each case gives the arguments and a piece of text that the error must contain. The two
  // spellings "--report=-" and "--report r.txt" count as the same option, so using both is a
  // repetition. In "12x" the digits alone are not enough: the whole word has to be a number.
  for (const Case& c : std::vector<Case>{{{"analyze", "--bogus", "x"}, "--bogus"},
                                         {{"analyze"}, "missing INPUT"},
                                         {{"analyze", "--report"}, "--report"},
                                         {{"frobnicate"}, "frobnicate"},
                                         {{"defaults", "write", "nD1Threshold", "-int", "12x"}, "12x"},
                                         {{"defaults", "write", "windowSizeMidi", "-bool", "maybe"}, "maybe"},
                                         {{"-t", "4"}, "unknown option '-t'"},
                                         {{"show", "-x", "results.tavlo"}, "unknown option '-x'"},
                                         {{"show", "--report=-", "--report", "r.txt", "d.tavlo"}, "--report is given twice"},
                                         {{"defaults", "read", "--bogus"}, "unknown option '--bogus'"},
                                         {{"defaults", "-x"}, "unknown option '-x'"},
                                         {{"catalogue"}, "missing action (check)"},
                                         {{"catalogue", "list"}, "unknown action 'list'"},
                                         {{"catalogue", "check"}, "missing FILE"},
                                         {{"catalogue", "check", "a.txt", "b.txt"}, "more than one FILE"},
                                         {{"catalogue", "check", "--bogus", "a.txt"}, "unknown option '--bogus'"}}) {
    auto result = cli(c.args);
    EXPECT_EQ(result.exitCode, 2) << c.named;
    EXPECT_NE(result.standardError.find(c.named), std::string::npos) << result.standardError;
    // Errors go to standard error alone, so a script that reads the output is not given a message
    // as data.
    EXPECT_TRUE(result.standardOutput.empty()) << c.named;
  }
}

TEST_F(Cli, UnknownShortOptionIsNeverTakenForAnInput) {
  writeFile(run / "P1_S1_L001_R1_001.fastq", fastqRecords(3, 1));
  writeFile(run / "P1_S1_L001_R2_001.fastq", fastqRecords(3, 2));
  // Without the check, "-t" would be the INPUT and "4" a second one, or the pair would be analysed.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"analyze", "-t", "4", (run / "P1_S1_L001_R1_001.fastq").string()},
           {"analyze", (run / "P1_S1_L001_R1_001.fastq").string(), "-t"},
           {"analyze", "--all", "-j4", run.path().string()}}) {
    auto result = cli(args);
    EXPECT_EQ(result.exitCode, 2);
    // Checks the start of the error only, because the cases differ in the option named: "-t" in
    // two of them and "-j4" in the third.
    EXPECT_EQ(result.standardError.rfind("tavlo-cli analyze: unknown option '-", 0), 0u) << result.standardError;
    EXPECT_TRUE(result.standardOutput.empty());
  }
  EXPECT_EQ(runFiles(), (std::vector<std::string>{"P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq"}));
  // "--" ends the options: what follows is an input even when it starts with '-'.
  auto dashed = cli({"analyze", "--", "-t"});
  // The command still fails, since "-t" is no usable input, but for another reason than an unknown
  // option.
  EXPECT_EQ(dashed.exitCode, 2);
  EXPECT_EQ(dashed.standardError.find("unknown option"), std::string::npos) << dashed.standardError;
}

TEST_F(Cli, ShortHelpIsTheLongHelpOnEveryCommand) {
  // The empty command asks the program itself for help. The entries with operands name files that
  // do not exist, so help must be answered before any operand is looked at.
  for (const auto& command : std::vector<std::vector<std::string>>{
           {}, {"analyze"}, {"analyze", "--all", "x"}, {"show"}, {"defaults"}, {"defaults", "write"}, {"catalogue"},
           {"catalogue", "check"}, {"catalogue", "check", "x.txt"}}) {
    // The flag is added at the end, behind any operands, and the list is copied so that both
    // spellings start from the same command.
    auto withFlag = [&](const std::string& flag) {
      auto args = command;
      args.push_back(flag);
      return cli(args);
    };
    auto longHelp = withFlag("--help");
    auto shortHelp = withFlag("-h");
    // The usage line is matched up to the first command word, so "catalogue check" is expected to
    // begin with "Usage: tavlo-cli catalogue". For the empty command the text ends after the
    // program's name.
    const std::string usage = "Usage: tavlo-cli " + (command.empty() ? std::string() : command.front());
    EXPECT_EQ(longHelp.exitCode, 0) << usage;
    EXPECT_EQ(longHelp.standardOutput.rfind(usage, 0), 0u) << longHelp.standardOutput;
    EXPECT_EQ(shortHelp.exitCode, 0) << usage;
    EXPECT_EQ(shortHelp.standardOutput, longHelp.standardOutput);
  }
  // Help, the version and usage errors have no side effect: no preference is stored (the
  // manual page is made by running them at build time).
  EXPECT_EQ(cli({"--version"}).exitCode, 0);
  EXPECT_EQ(cli({"analyze", "-t", "4"}).exitCode, 2);
  EXPECT_EQ(cli({"frobnicate"}).exitCode, 2);
  // All the calls above share this folder, so a preference stored by any one of them would be
  // found here.
  EXPECT_TRUE(fs::is_empty(config.path()));
}

TEST_F(Cli, VersionIsTheProjectVersion) {
  auto version = cli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Takes the first line with its newline. If there were no newline, npos + 1 would wrap to 0 and
  // the empty string would fail the comparison.
  EXPECT_EQ(version.standardOutput.substr(0, version.standardOutput.find('\n') + 1),
            std::string("tavlo-cli (Tavlo) ") + TAVLO_VERSION + "\n");
  auto shortVersion = cli({"-V"});
  EXPECT_EQ(shortVersion.exitCode, 0);
  EXPECT_EQ(shortVersion.standardOutput, version.standardOutput);
}

TEST_F(Cli, DefaultsWriteRefusesAnUnknownKey) {
  ASSERT_EQ(cli({"defaults", "read"}).exitCode, 0);  // stores the start-up defaults
  const std::string before = readFile(config / "tavlo" / "preferences.plist");
  // Keys are matched exactly: a different case, a trailing space, an unknown word and the empty
  // name are all refused.
  for (const char* typo : {"nd1Threshold", "nD1threshold ", "ratio", ""}) {
    SCOPED_TRACE(typo);
    auto refused = cli({"defaults", "write", typo, "-int", "20"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.standardError.find(std::string("unknown preference key '") + typo + "'"), std::string::npos)
        << refused.standardError;
    // Each refusal lists the known keys, so the user can correct the name without looking it up.
    for (const char* known : {"leaveIntermediateFiles", "calculateFalsePositiveRate", "nD1Threshold", "nD2Threshold",
                              "windowSizeMidi", "copyNumberOfInternalControl", "leaveFileForFailedToBeAssignedReads"})
      EXPECT_NE(refused.standardError.find(known), std::string::npos) << known;
  }
  EXPECT_NE(cli({"defaults", "write", "nd1Threshold", "-int", "20"}).standardError.find("did you mean nD1Threshold?"),
            std::string::npos);
  // The file is compared byte for byte with the state before the first refused write, so a refusal
  // must not even store it anew with other content.
  EXPECT_EQ(readFile(config / "tavlo" / "preferences.plist"), before);
}

TEST_F(Cli, DefaultsKeepTheirKinds) {
  // The first start writes the application-start defaults.
  auto listed = cli({"defaults", "read"});
  ASSERT_EQ(listed.exitCode, 0);
  // The start-up default is kept as a string and not as a number. The write below changes the kind
  // as well as the value, from -string 500 to -int 250.
  EXPECT_NE(listed.standardOutput.find("nD1Threshold\t-string\t500\n"), std::string::npos) << listed.standardOutput;
  EXPECT_NE(listed.standardOutput.find("calculateFalsePositiveRate\t-bool\tfalse\n"), std::string::npos);
  // This key has no start-up default, so it is not listed until it is written below.
  EXPECT_EQ(listed.standardOutput.find("leaveFileForFailedToBeAssignedReads"), std::string::npos);

  EXPECT_EQ(cli({"defaults", "write", "nD1Threshold", "-int", "250"}).exitCode, 0);
  EXPECT_EQ(cli({"defaults", "write", "leaveFileForFailedToBeAssignedReads", "-bool", "true"}).exitCode, 0);
  EXPECT_EQ(cli({"defaults", "write", "copyNumberOfInternalControl", "-float", "2.5e4"}).exitCode, 0);
  EXPECT_EQ(cli({"defaults", "read", "nD1Threshold"}).standardOutput, "250\n");
  // The value is stored as a number and not as the text typed: 2.5e4 is read back as 25000.
  EXPECT_EQ(cli({"defaults", "read", "copyNumberOfInternalControl"}).standardOutput, "25000\n");
  auto again = cli({"defaults", "read"});
  EXPECT_NE(again.standardOutput.find("nD1Threshold\t-int\t250\n"), std::string::npos);
  EXPECT_NE(again.standardOutput.find("leaveFileForFailedToBeAssignedReads\t-bool\ttrue\n"), std::string::npos);

  EXPECT_EQ(cli({"defaults", "delete", "copyNumberOfInternalControl"}).exitCode, 0);
  // Once deleted, the key stays away: the next command does not store it again, and both reading
  // and deleting an absent key end with 1.
  EXPECT_EQ(cli({"defaults", "read", "copyNumberOfInternalControl"}).exitCode, 1);
  EXPECT_EQ(cli({"defaults", "delete", "copyNumberOfInternalControl"}).exitCode, 1);
}

TEST_F(Cli, DefaultsWriteFailsWhenTheValueCannotBeStored) {
  // The preferences folder cannot be made (a file stands where it would go), or the
  // preferences file is a folder: either way nothing can be stored, whoever runs the tool.
  writeFile(config / "not-a-folder", "");
  // Makes a folder where the preferences file belongs, with its parents. Permission bits would not
  // do for this, as root is not held back by them.
  fs::create_directories(config / "folder-file" / "tavlo" / "preferences.plist");
  for (const fs::path& home : {config / "not-a-folder", config / "folder-file"}) {
    SCOPED_TRACE(home.string());
    // Not run through cli(), which would set the preference folder to the fixture's own.
    auto result = runProcess({kCli, "defaults", "write", "nD1Threshold", "-int", "250"},
                             {"XDG_CONFIG_HOME=" + home.string()});
    EXPECT_EQ(result.exitCode, 1);
    // One line, naming the file.
    EXPECT_TRUE(result.standardError.starts_with("The preferences file " + (home / "tavlo" / "preferences.plist").string() +
                                                 " cannot be "))
        << result.standardError;
    EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1) << result.standardError;
  }
  // Neither obstacle was removed or replaced to make room for the preferences.
  EXPECT_EQ(readFile(config / "not-a-folder"), "");
  EXPECT_TRUE(fs::is_directory(config / "folder-file" / "tavlo" / "preferences.plist"));
}

TEST_F(Cli, ShowGivesBackWhatTheAnalysisSaved) {
  ASSERT_EQ(runProcess({kGenerator, "--out", (run / "demo").string()}).exitCode, 0);
  const std::string document = (run / "results.tavlo").string();
  // The document, the report and the summary come from one run, so the two text files are the
  // exact answer that "show" must reproduce from the document.
  auto analysed = cli({"analyze", "--all", "--save", document, "--report", (run / "report.txt").string(), "--summary",
                       (run / "summary.txt").string(), (run / "demo").string()});
  ASSERT_EQ(analysed.exitCode, 0) << analysed.standardError;
  ASSERT_TRUE(fs::exists(document));

  auto report = cli({"show", "--report", "-", document});
  ASSERT_EQ(report.exitCode, 0) << report.standardError;
  EXPECT_EQ(report.standardOutput, readFile(run / "report.txt"));
  // Without an output option "show" prints the summary, as "analyze" does.
  auto summary = cli({"show", document});
  ASSERT_EQ(summary.exitCode, 0) << summary.standardError;
  EXPECT_EQ(summary.standardOutput, readFile(run / "summary.txt"));
}

TEST_F(Cli, ShowRefusesWhatIsNoResultDocument) {
  writeFile(run / "notes.tavlo", "just some text\n");
  auto result = cli({"show", (run / "notes.tavlo").string()});
  EXPECT_EQ(result.exitCode, 2);
  // The message must name the file by the path given. The reason after the colon is left open
  // here.
  EXPECT_NE(result.standardError.find("The file " + (run / "notes.tavlo").string() + " is not a readable result document: "),
            std::string::npos)
      << result.standardError;
  EXPECT_TRUE(result.standardOutput.empty());
}

TEST_F(Cli, SavingOntoASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  writeFile(run / "P1_S1_L001_R1_001.fastq", fastqRecords(3, 1));
  writeFile(run / "P1_S1_L001_R2_001.fastq", fastqRecords(3, 2));
  // The link and its target lie in different folders, so a temporary file left beside the target
  // can be told from those of the run.
  TempDir results{"tavlo-cli-results"};
  writeFile(results / "latest-run.tavlo", "an older document");
  fs::create_symlink(results / "latest-run.tavlo", run / "res.tavlo");
  auto result = cli({"analyze", "--save", (run / "res.tavlo").string(), "--summary", (run / "summary.txt").string(),
                     (run / "P1_S1_L001_R1_001.fastq").string()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  // Renaming a new file onto the given path would replace the link itself. The link must survive
  // and still point to the same target, which holds the new document.
  EXPECT_TRUE(fs::is_symlink(run / "res.tavlo"));
  EXPECT_EQ(fs::read_symlink(run / "res.tavlo"), results / "latest-run.tavlo");
  // "bplist00" is what a binary property list starts with, so the old text is gone and a document
  // stands in its place.
  EXPECT_EQ(readFile(results / "latest-run.tavlo").rfind("bplist00", 0), 0u);
  auto shown = cli({"show", (run / "res.tavlo").string()});
  EXPECT_EQ(shown.exitCode, 0) << shown.standardError;
  EXPECT_EQ(shown.standardOutput, readFile(run / "summary.txt"));
  // The empty braces make the end iterator, so this counts the entries of the folder: the target
  // and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(results.path()), {}), 1);  // no temporary file left
}

TEST_F(Cli, AFailedSaveIsReportedAndKeepsTheOldFile) {
  writeFile(run / "P1_S1_L001_R1_001.fastq", fastqRecords(3, 1));
  writeFile(run / "P1_S1_L001_R2_001.fastq", fastqRecords(3, 2));
  // The parent folder does not exist and is not made by the tool, so the save fails after a sound
  // analysis, and the error gives the system's reason.
  auto result = cli({"analyze", "--save", (run / "missing-folder" / "r.tavlo").string(),
                     (run / "P1_S1_L001_R1_001.fastq").string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.standardError.find("The results could not be saved to " + (run / "missing-folder" / "r.tavlo").string() +
                                      ": No such file or directory"),
            std::string::npos)
      << result.standardError;
}

TEST_F(Cli, AnIncompleteRunNeverReplacesAnExistingResultFile) {
  // Patient 1 analyses; patient 2's read-2 file is cut short inside a record.
  const std::map<std::string, std::string> inputs = {
      {"P1_S1_L001_R1_001.fastq", fastqRecords(20, 1)},
      {"P1_S1_L001_R2_001.fastq", fastqRecords(20, 2)},
      {"P2_S2_L001_R1_001.fastq", fastqRecords(20, 1)},
      {"P2_S2_L001_R2_001.fastq", fastqRecords(19, 2) + "@r19 2:N:0:1\nACGT\n"},
  };
  for (const auto& [name, bytes] : inputs) writeFile(run / name, bytes);
  const std::vector<std::string> inputNames = runFiles();
  const std::map<std::string, std::string> oldResults = {
      {"res.tavlo", "an older result document\n"}, {"report.txt", "an older report\n"}, {"summary", "an older summary\n"}};
  // ".incomplete" goes in front of the extension, so that the file keeps its kind: report.txt
  // becomes report.incomplete.txt. A name without an extension gets it at the end.
  const std::map<std::string, std::string> instead = {
      {"res.tavlo", "res.incomplete.tavlo"}, {"report.txt", "report.incomplete.txt"}, {"summary", "summary.incomplete"}};

  struct Case {
    const char* what;
    std::vector<std::string> input;  // after the output options
    bool resultsExist;
    int exitCode;
    std::vector<std::string> written;  // output folder afterwards
    bool allFailed;
  };
  // The cases combine how many patients fail with whether results already exist. The names in
  // "written" are in sorted order, because the folder listing is sorted before it is compared.
  // Where every patient failed, the folder must look exactly as it did before the run.
  const std::vector<Case> cases = {
      {"some failed, results exist", {"--all", run.path().string()}, true, 1,
       {"report.incomplete.txt", "report.txt", "res.incomplete.tavlo", "res.tavlo", "summary", "summary.incomplete"},
       false},
      {"some failed, no results yet", {"--all", run.path().string()}, false, 1, {"report.txt", "res.tavlo", "summary"},
       false},
      {"every patient failed", {(run / "P2_S2_L001_R1_001.fastq").string()}, true, 1,
       {"report.txt", "res.tavlo", "summary"}, true},
      {"every patient failed, no results yet", {(run / "P2_S2_L001_R1_001.fastq").string()}, false, 1, {}, true},
      {"none failed", {(run / "P1_S1_L001_R1_001.fastq").string()}, true, 0, {"report.txt", "res.tavlo", "summary"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir out("tavlo-cli-out");
    if (c.resultsExist) {
      for (const auto& [name, bytes] : oldResults) writeFile(out / name, bytes);
    }
    std::vector<std::string> args = {"analyze", "--save", (out / "res.tavlo").string(), "--report",
                                     (out / "report.txt").string(), "--summary", (out / "summary").string()};
    args.insert(args.end(), c.input.begin(), c.input.end());
    auto result = cli(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    EXPECT_TRUE(result.standardOutput.empty());
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(out.path())) written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.written);

    // Results go to other names only when all three hold: the run failed, there were older files
    // to protect, and at least one patient was analysed.
    const bool redirected = c.exitCode != 0 && c.resultsExist && !c.allFailed;
    for (const auto& [name, bytes] : oldResults) {
      const std::string line = "Not every patient was analysed: the results went to " + (out / instead.at(name)).string() +
                               "; " + (out / name).string() + " was left as it was.\n";
      // Compares two truths, so the line must be there for each output when the results were
      // redirected and must be absent in all other cases.
      EXPECT_EQ(result.standardError.find(line) != std::string::npos, redirected) << result.standardError;
      // After a run without failures the old files are replaced as usual, so their former content
      // is not expected then.
      if (c.resultsExist && c.exitCode != 0) {
        EXPECT_EQ(readFile(out / name), bytes) << name;
      }
    }
    const std::string nothing = "No patient was analysed: no result was written.\n";
    EXPECT_EQ(result.standardError.find(nothing) != std::string::npos, c.allFailed) << result.standardError;
    if (c.allFailed) {
      // The first and the last occurrence are at the same place, so the line is given once for the
      // run and not once for each output.
      EXPECT_EQ(result.standardError.find(nothing), result.standardError.rfind(nothing));
    }
    if (!c.allFailed) {
      // The patient analysed is in the results, wherever they went.
      const fs::path report = out / (redirected ? "report.incomplete.txt" : "report.txt");
      EXPECT_NE(readFile(report).find("P1_S1_L001_R1_001.fastq"), std::string::npos);
      EXPECT_EQ(readFile(report).find("P2_S2_L001_R1_001.fastq"), std::string::npos);
      const fs::path document = out / (redirected ? "res.incomplete.tavlo" : "res.tavlo");
      // Showing the document must give the summary written beside it, which ties both files to the
      // same results even when they went to the other names.
      auto shown = cli({"show", "--summary", "-", document.string()});
      EXPECT_EQ(shown.exitCode, 0) << shown.standardError;
      EXPECT_EQ(shown.standardOutput, readFile(out / (redirected ? "summary.incomplete" : "summary")));
    }
    // The cases share the input folder, so a file left by one of them would show here and also
    // disturb the next.
    EXPECT_EQ(runFiles(), inputNames);  // no copy, unassigned-reads file or temporary left
    for (const auto& [name, bytes] : inputs) EXPECT_EQ(readFile(run / name), bytes) << name;
  }
}

TEST_F(Cli, AnIncompleteRunWritesStandardOutputAndDevicesInPlace) {
  writeFile(run / "P1_S1_L001_R1_001.fastq", fastqRecords(20, 1));
  writeFile(run / "P1_S1_L001_R2_001.fastq", fastqRecords(20, 2));
  writeFile(run / "P2_S2_L001_R1_001.fastq", fastqRecords(20, 1));
  // One record against the 20 of read 1 makes patient 2 fail, while patient 1 can be analysed.
  writeFile(run / "P2_S2_L001_R2_001.fastq", "@r0 2:N:0:1\nACGT\n");
  auto result = cli({"analyze", "--all", "--report", "-", "--summary", "/dev/null", run.path().string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.standardOutput.find("P1_S1_L001_R1_001.fastq"), std::string::npos);
  // Neither output can be protected by writing under another name: standard output has no name,
  // and /dev/null exists but is a device. So nothing is redirected, and the notice must not
  // appear.
  EXPECT_EQ(result.standardError.find("Not every patient"), std::string::npos) << result.standardError;
  EXPECT_FALSE(fs::exists("/dev/null.incomplete"));
}

TEST_F(Cli, TheMachineReadableOutputsFollowTheIncompleteRunRule) {
  writeFile(run / "P1_S1_L001_R1_001.fastq", fastqRecords(20, 1));
  writeFile(run / "P1_S1_L001_R2_001.fastq", fastqRecords(20, 2));
  writeFile(run / "P2_S2_L001_R1_001.fastq", fastqRecords(20, 1));
  writeFile(run / "P2_S2_L001_R2_001.fastq", "@r0 2:N:0:1\nACGT\n");
  TempDir out("tavlo-cli-out");
  // An older file stands at one of the two outputs only, which shows that the choice of name is
  // made for each output by itself: the record is redirected and the table is not.
  writeFile(out / "run.json", "an older record\n");
  auto result = cli({"analyze", "--all", "--json", (out / "run.json").string(), "--table",
                     (out / "table.tsv").string(), run.path().string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(readFile(out / "run.json"), "an older record\n");
  EXPECT_NE(readFile(out / "run.incomplete.json").find("P1_S1_L001_R1_001.fastq"), std::string::npos);
  EXPECT_TRUE(fs::exists(out / "table.tsv"));  // did not exist: written as given
  EXPECT_NE(result.standardError.find("the results went to " + (out / "run.incomplete.json").string()),
            std::string::npos)
      << result.standardError;
}

TEST_F(Cli, AnInterruptedRunRemovesWhatItMadeAndSavesNothing) {
  // One input of each pair is compressed, on a different side for each patient, so both compressed
  // and plain inputs are open to interruption.
  const std::map<std::string, std::string> inputs = {
      {"P1_S1_L001_R1_001.fastq.gz", gzipMember(fastqRecords(3000, 1))},
      {"P1_S1_L001_R2_001.fastq", fastqRecords(3000, 2)},
      {"P2_S2_L001_R1_001.fastq", fastqRecords(3000, 1)},
      {"P2_S2_L001_R2_001.fastq.gz", gzipMember(fastqRecords(3000, 2))},
  };
  for (const auto& [name, bytes] : inputs) writeFile(run / name, bytes);
  const std::vector<std::string> inputNames = runFiles();
  const std::string oldResult = "an older result document\n";
  struct Case {
    const char* heldAt;
    int signal;
    bool all;
    int exitCode;  // -1: killed
    bool keepsUnassigned;  // the run is to keep its unassigned-reads file, so it writes one
  };
  // A run that handles the signal ends with 128 plus its number: SIGINT is 2 and gives 130,
  // SIGTERM is 15 and gives 143. SIGKILL cannot be handled, so nothing the tool does on the way
  // out can help there.
  const std::vector<Case> cases = {
      {"copyBlock", SIGINT, false, 130, true},  {"copyBlock", SIGTERM, true, 143, true},
      {"scanBatch", SIGINT, true, 130, true},   {"scanBatch", SIGTERM, false, 143, false},
      {"copyBlock", SIGKILL, false, -1, true},  {"scanBatch", SIGKILL, true, -1, true},
      {"scanBatch", SIGKILL, false, -1, false},
  };
  // A killed run leaves no temporary file only where the file system has unnamed files.
  const int unnamed = ::open(run.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  const bool unnamedFiles = unnamed >= 0;
  if (unnamedFiles) ::close(unnamed);
  for (const Case& c : cases) {
    // Without unnamed files a killed run could not clean up after itself, so these cases would say
    // nothing about the tool.
    if (c.signal == SIGKILL && !unnamedFiles) continue;
    SCOPED_TRACE(std::string(c.heldAt) + ", signal " + std::to_string(c.signal) + (c.all ? ", --all" : ""));
    TempDir out("tavlo-cli-out");
    writeFile(out / "res.tavlo", oldResult);
    std::vector<std::string> args = {kCli, "analyze", "--save", (out / "res.tavlo").string(), "--report",
                                     (out / "report.txt").string()};
    if (c.all) args.push_back("--all");
    if (c.keepsUnassigned) args.insert(args.end(), {"--set", "leaveFileForFailedToBeAssignedReads=true"});
    args.push_back((run / "P1_S1_L001_R1_001.fastq.gz").string());
    // The variable makes the tool stop at the named point and say so on standard error. The signal
    // then arrives at a known stage and not at one that depends on the speed of the machine.
    tavlo::test::RunningProcess process(
        args, {"XDG_CONFIG_HOME=" + config.path().string(), std::string("TAVLO_TEST_HOLD_AT=") + c.heldAt});
    // Waiting for this line comes before the look at the open files and before the signal; either
    // would otherwise meet a run that is not yet at the point to be tested.
    ASSERT_TRUE(process.waitForStandardError(std::string("tavlo-cli: held at ") + c.heldAt + "\n"));
    // Held in the scan, the run writes its unassigned-reads file, which has no name yet; a run
    // that keeps nothing writes no file at all.
    if (std::string(c.heldAt) == "scanBatch" && unnamedFiles) {
      // Checks both directions: the unnamed file must be there when the run keeps its unassigned
      // reads, and must not be there when it keeps none.
      EXPECT_EQ(writesAnUnnamedFileIn(process.pid(), run.path()), c.keepsUnassigned);
      EXPECT_EQ(runFiles(), inputNames);
    }
    process.sendSignal(c.signal);
    const ProcessResult result = process.finish();
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    if (c.signal != SIGKILL) {
      // The first line is the tool's own notice of the hold, and the second is its one message
      // about the interruption.
      EXPECT_EQ(result.standardError, std::string("tavlo-cli: held at ") + c.heldAt +
                                          "\nThe analysis was interrupted; nothing was saved.\n");
      EXPECT_TRUE(result.standardOutput.empty());
      EXPECT_EQ(runFiles(), inputNames);
    } else {
      // Killed: no temporary file, no copy and no partial unassigned-reads file.
      EXPECT_EQ(runFiles(), inputNames);
    }
    EXPECT_EQ(readFile(out / "res.tavlo"), oldResult);
    // One entry, the old result document: the report was asked for too, but not even a partial one
    // may exist.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
    for (const auto& [name, bytes] : inputs) EXPECT_EQ(readFile(run / name), bytes) << name;
  }
}

TEST_F(Cli, AnOutputThatCannotBeWrittenIsNamedWithItsReason) {
  writeFile(run / "P1_S1_L001_R1_001.fastq", fastqRecords(20, 1));
  writeFile(run / "P1_S1_L001_R2_001.fastq", fastqRecords(20, 2));
  // Two outputs that fail for different reasons: the device opens but takes no data, and the
  // folder of the other file does not exist.
  auto result = cli({"analyze", "--report", "/dev/full", "--summary", (run / "no-folder" / "s.txt").string(),
                     (run / "P1_S1_L001_R1_001.fastq").string()});
  EXPECT_EQ(result.exitCode, 1);
  // Both failures are reported, in the order report and then summary, so the first one does not
  // keep the tool from trying the next output.
  EXPECT_EQ(result.standardError, "Cannot write /dev/full: No space left on device.\nCannot write " +
                                      (run / "no-folder" / "s.txt").string() + ": No such file or directory.\n");
  EXPECT_EQ(runFiles(), (std::vector<std::string>{"P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq"}));
}
