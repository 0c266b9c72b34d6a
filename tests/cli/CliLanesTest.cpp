/*
 * Runs the command-line program on FASTQ files split over several lanes and checks which lanes it
 * reads and what it reports. The tests with made-up reads write their files with writeLane, start
 * the program through Lanes::cli and compare exit status, output and error text. Listings taken
 * with filesIn before and after a run show that the folder holds the same files as before. The
 * last test repeats the comparison of one lane with every lane on links to real data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliTestNames.h"
#include "document/DocumentFixture.h"
#include "support/RealData.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

using tavlo::test::fastqPairTexts;
using tavlo::test::gzipMember;

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test gets two new temporary folders: config for the settings and the catalogue, run for the
// FASTQ files.
class Lanes : public ::testing::Test {
 protected:
  void SetUp() override { tavlo::test::writeTestCatalogue(config / "catalogue.txt"); }

  // The command `args` (its name first) on the test catalogue.
  ProcessResult cli(std::vector<std::string> args) {
    // The arguments must not be empty, since the option goes in behind the command name.
    // {"analyze", "x"} becomes the program, "analyze", "--catalogue", the path and "x". The
    // program name has to be added after this step, or begin() + 1 would lie ahead of the command
    // name.
    args.insert(args.begin() + 1, {"--catalogue", (config / "catalogue.txt").string()});
    args.insert(args.begin(), kCli);
    // Points the settings folder into the temporary one, so that the settings of the user who runs
    // the tests play no part.
    return runProcess(args, {"XDG_CONFIG_HOME=" + config.path().string()});
  }

  TempDir config{"tavlo-cli-config"};
  TempDir run{"tavlo-lanes"};
};

// Writes lane `lane` of sample P_S<sample> into `dir`, with `normal` and `mutant` pairs; read 1
// compressed when `gzip`.
void writeLane(const TempDir& dir, int sample, const std::string& lane, int normal, int mutant, bool gzip) {
  const auto [read1, read2] = fastqPairTexts(normal, mutant);
  // Sample 1 and lane "001" give P_S1_L001. The lane is passed as text, which keeps its leading
  // zeros.
  const std::string stem = "P_S" + std::to_string(sample) + "_L" + lane;
  if (gzip) writeFile(dir / (stem + "_R1_001.fastq.gz"), gzipMember(read1));
  else writeFile(dir / (stem + "_R1_001.fastq"), read1);
  // Read 2 stays plain in either case, so a lane written with gzip pairs a compressed file with a
  // plain one.
  writeFile(dir / (stem + "_R2_001.fastq"), read2);
}

std::vector<std::string> filesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  // A directory_iterator has no specified order, so two listings can be compared only once they
  // are sorted. They hold names, not contents.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(Lanes, EveryLaneIsReadAsOnePatientAndLaneOneAloneByDefault) {
  // The lanes have 10, 4 and 5 pairs, 19 in all, of which 10 + 0 + 3 = 13 are normal and 0 + 4 + 2
  // = 6 mutant. Lane 1 alone has 10, so the totals tell which lanes were read.
  writeLane(run, 1, "001", 10, 0, true);
  writeLane(run, 1, "002", 0, 4, false);
  writeLane(run, 1, "003", 3, 2, true);
  const std::vector<std::string> inputs = filesIn(run);
  const std::string read1 = (run / "P_S1_L001_R1_001.fastq.gz").string();

  // Only the read-1 file of lane 1 is named; the program has to find the other five files itself.
  auto everyLane = cli({"analyze", "--lanes", "all", "--report", "-", read1});
  ASSERT_EQ(everyLane.exitCode, 0) << everyLane.standardError;
  EXPECT_TRUE(holds(everyLane.standardOutput, "TotalNumberOfReads\t19\n")) << everyLane.standardOutput;
  EXPECT_TRUE(holds(everyLane.standardOutput, "KRAS_normal\t13\nKRAS_G12D\t6\n")) << everyLane.standardOutput;
  EXPECT_EQ(everyLane.standardError, "");
  EXPECT_EQ(filesIn(run), inputs);  // the working copies are gone

  // The same analysis as a directory job, with the option in its "=" form. Sample 1 is the only
  // one in the folder, so the report must be the same.
  auto directory = cli({"analyze", "--all", "--lanes=all", "--report", "-", run.path().string()});
  ASSERT_EQ(directory.exitCode, 0) << directory.standardError;
  EXPECT_EQ(directory.standardOutput, everyLane.standardOutput);
  EXPECT_EQ(directory.standardError, "");

  auto laneOne = cli({"analyze", "--report", "-", read1});
  ASSERT_EQ(laneOne.exitCode, 0) << laneOne.standardError;
  EXPECT_TRUE(holds(laneOne.standardOutput, "TotalNumberOfReads\t10\n"));
  // Naming lane 1 must give the same report as leaving the option out.
  EXPECT_EQ(cli({"analyze", "--lanes", "1", "--report", "-", read1}).standardOutput, laneOne.standardOutput);
  auto laneOneDirectory = cli({"analyze", "--all", "--report", "-", run.path().string()});
  EXPECT_EQ(laneOneDirectory.standardOutput, laneOne.standardOutput);
  // Lanes 002 and 003 are left out, which the directory job says on standard error while its
  // report stays that of lane 1.
  EXPECT_EQ(laneOneDirectory.standardError, "Patient 1: files of other lanes are not analysed.\n");
  EXPECT_EQ(filesIn(run), inputs);
}

TEST_F(Lanes, LanesThatDoNotPairUpFailThePatientWithTheLaneNamed) {
  struct Case {
    const char* what;
    std::vector<std::string> extraFiles;  // beside the two complete lanes 001 and 002 of sample 1
    std::string problem;
  };
  // One text serves for the extra read-1 file and the extra read-2 file, as neither has a partner
  // to agree with.
  const std::string fastq = fastqPairTexts(2, 0).first;
  const std::vector<Case> cases = {{"read 2 missing", {"P_S1_L003_R1_001.fastq"}, "lane L003 has no read-2 file"},
                                   {"read 1 missing", {"P_S1_L004_R2_001.fastq"}, "lane L004 has no read-1 file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own folder, so the extra file of the first is not found in the second.
    TempDir folder("tavlo-lanes");
    writeLane(folder, 1, "001", 3, 0, true);
    writeLane(folder, 1, "002", 3, 0, true);
    writeLane(folder, 2, "001", 4, 0, false);
    for (const std::string& name : c.extraFiles) writeFile(folder / name, fastq);
    const std::vector<std::string> inputs = filesIn(folder);

    auto single =
        cli({"analyze", "--lanes", "all", "--summary", "-", (folder / "P_S1_L001_R1_001.fastq.gz").string()});
    EXPECT_EQ(single.exitCode, 1);
    // Sample 1 is the only patient of this job, so a second line says that nothing was written.
    // The directory job below still has sample 2 and prints the first line alone.
    EXPECT_EQ(single.standardError, "Patient 1: the lanes do not pair up: " + c.problem +
                                        ".\nNo patient was analysed: no result was written.\n");

    // In a directory job the other patients are analysed all the same.
    auto directory = cli({"analyze", "--all", "--lanes", "all", "--summary", "-", folder.path().string()});
    EXPECT_EQ(directory.exitCode, 1);
    EXPECT_EQ(directory.standardError, "Patient 1: the lanes do not pair up: " + c.problem + ".\n");
    // The slash and the tab mark the end of a path in the summary, so the name cannot match as
    // part of a longer one.
    EXPECT_TRUE(holds(directory.standardOutput, "/P_S2_L001_R1_001.fastq\t")) << directory.standardOutput;
    EXPECT_FALSE(holds(directory.standardOutput, "/P_S1_")) << directory.standardOutput;
    EXPECT_EQ(filesIn(folder), inputs);
  }
}

TEST_F(Lanes, UnknownLaneChoiceIsAUsageError) {
  // The file named here is never created, yet the error expected is the one about the option.
  auto result = cli({"analyze", "--lanes", "2", (run / "P_S1_L001_R1_001.fastq").string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(holds(result.standardError, "--lanes takes 'all' or '1', not '2'.")) << result.standardError;
}

TEST_F(Lanes, RealMultiLaneRunsAreReadLaneAfterLane) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  // Names that agree lane by lane (realdata/README.md): any other pairing of the lanes would
  // stop at the read-name check. The files are linked, read in place.
  struct Case {
    const char* folder;
    const char* read1;
    std::vector<std::string> readNames;  // the read-name option the names need
    // Totals kept as text, since they are searched for in the report's TotalNumberOfReads line.
    const char* pairsOfLaneOne;
    const char* pairsOfEveryLane;
  };
  const std::vector<Case> cases = {
      {"hmf-100k", "TESTX_H7YRLADXX_S1_L001_R1_001.fastq.gz", {}, "25000", "50000"},
      {"msk-demux", "Sample1-T2_S1_L001_R1_001.fastq.gz", {}, "100", "200"},
      // Four lanes of 144, 133, 130 and 129 pairs, named ".../1" and ".../2".
      {"hmf-cancerpanel/CPCT12345678T", "CPCT12345678T_AHHKYHDSXX_S12_L001_R1_001.fastq.gz",
       {"--read-names", "slash"}, "144", "536"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TempDir folder("tavlo-lanes-real");
    // The links lie in a temporary folder, so whatever the program puts beside its inputs lands
    // there and not among the data.
    for (const auto& entry : fs::directory_iterator(fs::path(TAVLO_REALDATA_DIR) / "fastq" / c.folder))
      fs::create_symlink(entry.path(), folder / entry.path().filename().string());
    std::vector<std::string> laneOneArgs = {"analyze", "--report", "-"};
    // Adds nothing where readNames is empty, as in the first two cases.
    laneOneArgs.insert(laneOneArgs.end(), c.readNames.begin(), c.readNames.end());
    laneOneArgs.push_back((folder / c.read1).string());
    auto laneOne = cli(laneOneArgs);
    ASSERT_EQ(laneOne.exitCode, 0) << laneOne.standardError;
    // The tab ahead of the number and the line break behind it make it match as a whole: 100 is
    // not found in a line that says 1000.
    EXPECT_TRUE(holds(laneOne.standardOutput, std::string("TotalNumberOfReads\t") + c.pairsOfLaneOne + "\n"));

    std::vector<std::string> everyLaneArgs = {"analyze", "--lanes", "all", "--report", "-"};
    everyLaneArgs.insert(everyLaneArgs.end(), c.readNames.begin(), c.readNames.end());
    everyLaneArgs.push_back((folder / c.read1).string());
    auto everyLane = cli(everyLaneArgs);
    ASSERT_EQ(everyLane.exitCode, 0) << everyLane.standardError;
    EXPECT_TRUE(holds(everyLane.standardOutput, std::string("TotalNumberOfReads\t") + c.pairsOfEveryLane + "\n"))
        << everyLane.standardOutput;
    EXPECT_EQ(everyLane.standardError, "");
  }
}
