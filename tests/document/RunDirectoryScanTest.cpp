/*
 * Checks how a plain list of file names becomes the patients of a run. patientsOfRunDirectory
 * groups names by sample number, by default from lane 1 only and on request from every lane, while
 * lanesOfPair gathers the lanes that belong to one opened pair. Both work on names alone, so most
 * tests need no files on disk; only the last one lists a real folder. What is left out or
 * incomplete comes back as data or text: replaced pairs, files of other lanes, and lanes without a
 * partner.
 */
#include "document/RunDirectoryScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tavlo {
namespace {

TEST(RunDirectoryScan, TakesLaneOneFilesOfEverySampleNumberInSampleOrder) {
  const std::vector<RunDirectoryPatient> patients = patientsOfRunDirectory({
      "B_S10_L001_R2_001.fastq.gz", "B_S10_L001_R1_001.fastq.gz", "A_S2_L001_R1_001.fastq",
      "A_S2_L001_R2_001.fastq",
      "Z_S0_L001_R1_001.fastq", "Z_S0_L001_R2_001.fastq",        // sample 0
      "Y_S1001_L001_R1_001.fastq", "Y_S1001_L001_R2_001.fastq",  // above 1000: a patient too
      "V_S1234567890123456789_L001_R1_001.fastq",                // more digits than a number holds
      "X_S5_L002_R1_001.fastq", "X_S5_L002_R2_001.fastq",        // lane 2 only
      "W_S07_L001_R1_001.fastq",                                 // not how the number is written
      "_A_S3_L001_R1_001.fastq", "_A_S3_L001_R2_001.fastq",      // leftover copies
      ".A_S4_L001_R1_001.fastq", ".A_S4_L001_R2_001.fastq",      // hidden
      "A_S2_L001_R1_001.fastq.md5", "A_S6_L001_R1_001.fastq.bak", "A_S6_L001_R1_001.fastqgz",
  });
  // Only samples 2, 10 and 1001 remain. They are ordered as numbers: as text, 10 and 1001 would
  // come before 2.
  ASSERT_EQ(patients.size(), 3u);
  EXPECT_EQ(patients[0].sampleNo, 2);
  EXPECT_EQ(patients[0].read1Name, "A_S2_L001_R1_001.fastq");
  EXPECT_EQ(patients[0].read2Name, "A_S2_L001_R2_001.fastq");
  EXPECT_EQ(patients[1].sampleNo, 10);
  EXPECT_EQ(patients[1].read1Name, "B_S10_L001_R1_001.fastq.gz");
  EXPECT_EQ(patients[1].read2Name, "B_S10_L001_R2_001.fastq.gz");
  EXPECT_EQ(patients[2].sampleNo, 1001);
  EXPECT_EQ(patients[2].read1Name, "Y_S1001_L001_R1_001.fastq");
  EXPECT_FALSE(patients[0].hasFilesOfOtherLanes);
}

TEST(RunDirectoryScan, OfSeveralMatchingNamesTheLastInByteOrderWinsWhateverTheListingOrder) {
  // For read 1 the byte order is a_...fastq, a_...fastq.gz, b_...fastq, so the b file wins. Read 2
  // has only an a file. The two reads are therefore chosen separately and may end up with
  // different name prefixes.
  const std::vector<std::string> names = {"b_S1_L001_R1_001.fastq", "a_S1_L001_R1_001.fastq.gz",
                                          "a_S1_L001_R1_001.fastq", "a_S1_L001_R2_001.fastq"};
  // The same names backwards: a rule such as "last one seen" would pass with one listing and fail
  // with the other.
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  for (const auto& listing : {names, reversed}) {
    const std::vector<RunDirectoryPatient> patients = patientsOfRunDirectory(listing);
    ASSERT_EQ(patients.size(), 1u);
    EXPECT_EQ(patients[0].read1Name, "b_S1_L001_R1_001.fastq");
    EXPECT_EQ(patients[0].read2Name, "a_S1_L001_R2_001.fastq");
  }
}

TEST(RunDirectoryScan, NamesThePairsThatAnotherPairOfTheSameSampleNumberReplaced) {
  struct Case {
    std::vector<std::string> names;
    std::string read1;  // the pair kept
    std::string read2;
    std::vector<std::string> notAnalysed;
  };
  // In the first case Tumor is kept because T sorts after N. In the second, C is kept and both
  // other pairs are named by their read-1 files; B counts as one pair although only its read 2 is
  // compressed.
  const std::vector<Case> cases = {
      {{"Tumor_S4_L001_R1_001.fastq", "Tumor_S4_L001_R2_001.fastq", "Normal_S4_L001_R1_001.fastq",
        "Normal_S4_L001_R2_001.fastq"},
       "Tumor_S4_L001_R1_001.fastq", "Tumor_S4_L001_R2_001.fastq", {"Normal_S4_L001_R1_001.fastq"}},
      {{"C_S4_L001_R1_001.fastq.gz", "C_S4_L001_R2_001.fastq.gz", "A_S4_L001_R1_001.fastq", "A_S4_L001_R2_001.fastq",
        "B_S4_L001_R1_001.fastq", "B_S4_L001_R2_001.fastq.gz"},
       "C_S4_L001_R1_001.fastq.gz", "C_S4_L001_R2_001.fastq.gz", {"A_S4_L001_R1_001.fastq", "B_S4_L001_R1_001.fastq"}},
      // Of a replaced pair that has only its read-2 file, that one is named.
      {{"B_S4_L001_R1_001.fastq", "B_S4_L001_R2_001.fastq", "A_S4_L001_R2_001.fastq"},
       "B_S4_L001_R1_001.fastq", "B_S4_L001_R2_001.fastq", {"A_S4_L001_R2_001.fastq"}},
      {{"A_S4_L001_R1_001.fastq", "A_S4_L001_R2_001.fastq", "A_S4_L002_R1_001.fastq"},
       "A_S4_L001_R1_001.fastq", "A_S4_L001_R2_001.fastq", {}},  // another lane is no other pair
  };
  for (const Case& c : cases) {
    const std::vector<RunDirectoryPatient> patients = patientsOfRunDirectory(c.names);
    // However many pairs share a sample number, they make one patient.
    ASSERT_EQ(patients.size(), 1u) << c.read1;
    EXPECT_EQ(patients[0].read1Name, c.read1);
    EXPECT_EQ(patients[0].read2Name, c.read2);
    EXPECT_EQ(patients[0].pairsNotAnalysed, c.notAnalysed) << c.read1;
  }
  EXPECT_EQ(sameSampleNumberNote(4, "Normal_S4_L001_R1_001.fastq"),
            "Patient 4: Normal_S4_L001_R1_001.fastq is not analysed: another pair of files has the same sample "
            "number.");
}

TEST(RunDirectoryScan, NotesFilesOfOtherLanesOfAPatient) {
  // Sample 3 has an extra read 1 in lane 2 and sample 4 an extra read 2; either one alone sets the
  // flag.
  const std::vector<RunDirectoryPatient> patients = patientsOfRunDirectory({
      "P_S3_L001_R1_001.fastq.gz", "P_S3_L001_R2_001.fastq.gz", "P_S3_L002_R1_001.fastq.gz",
      "P_S4_L001_R1_001.fastq", "P_S4_L001_R2_001.fastq", "P_S4_L002_R2_001.fastq",
      "P_S5_L001_R1_001.fastq", "P_S5_L001_R2_001.fastq", "P_S5_L002_I1_001.fastq",
  });
  ASSERT_EQ(patients.size(), 3u);
  EXPECT_TRUE(patients[0].hasFilesOfOtherLanes);
  EXPECT_TRUE(patients[1].hasFilesOfOtherLanes);
  EXPECT_FALSE(patients[2].hasFilesOfOtherLanes);  // an index read is no lane file
}

TEST(RunDirectoryScan, AnUnpairedSampleIsListedWithOneNameEmpty) {
  const std::vector<RunDirectoryPatient> patients = patientsOfRunDirectory({"P1_S1_L001_R1_001.fastq.gz"});
  ASSERT_EQ(patients.size(), 1u);
  EXPECT_EQ(patients[0].sampleNo, 1);
  // An empty name is the sign of a missing partner, so it has to be tested before it is used as a
  // path.
  EXPECT_TRUE(patients[0].read2Name.empty());
}

// The lanes' "lane:read1:read2" in the order given.
std::vector<std::string> laneTexts(const std::vector<LaneFiles>& lanes) {
  std::vector<std::string> texts;
  // A missing file leaves its place empty, as in "003::name", so an absent read 1 can be told from
  // an absent read 2.
  for (const LaneFiles& lane : lanes) texts.push_back(lane.lane + ":" + lane.read1Name + ":" + lane.read2Name);
  return texts;
}

TEST(RunDirectoryScan, WithEveryLaneASampleHoldsItsLanesInNumberOrder) {
  // Lane numbers are written here with differing widths, 002, 9 and 10, so that sorting them as
  // text would give 002, 10, 9. The copy with a leading underscore and the index read must not
  // produce a lane 001 for sample 3.
  const std::vector<std::string> names = {
      "P_S3_L10_R1_001.fastq", "P_S3_L10_R2_001.fastq", "P_S3_L9_R2_001.fastq.gz", "P_S3_L9_R1_001.fastq.gz",
      "Q_S3_L002_R1_001.fastq", "Q_S3_L002_R2_001.fastq",      // another name, the same sample number
      "P_S4_L002_R1_001.fastq", "P_S4_L002_R2_001.fastq",      // no lane 1 at all
      "P_S5_L001_R1_001.fastq", "P_S5_L001_R2_001.fastq", "P_S5_L002_R1_001.fastq",
      "_P_S3_L001_R1_001.fastq", "P_S3_L001_I1_001.fastq"};
  const std::vector<RunDirectoryPatient> patients = patientsOfRunDirectory(names, AnalysedLanes::all);
  ASSERT_EQ(patients.size(), 3u);
  // Lanes of the P and Q names end up under one patient because only the sample number counts
  // here. The lane text stays as written in the file name, and just the order goes by its value.
  EXPECT_EQ(laneTexts(patients[0].lanes),
            (std::vector<std::string>{"002:Q_S3_L002_R1_001.fastq:Q_S3_L002_R2_001.fastq",
                                      "9:P_S3_L9_R1_001.fastq.gz:P_S3_L9_R2_001.fastq.gz",
                                      "10:P_S3_L10_R1_001.fastq:P_S3_L10_R2_001.fastq"}));
  // The patient's own pair of names is that of its first lane, here 002.
  EXPECT_EQ(patients[0].read1Name, "Q_S3_L002_R1_001.fastq");
  EXPECT_EQ(patients[0].read2Name, "Q_S3_L002_R2_001.fastq");
  // Every lane is now part of the analysis, so none is left over to report.
  EXPECT_FALSE(patients[0].hasFilesOfOtherLanes);
  EXPECT_EQ(patients[1].sampleNo, 4);
  EXPECT_EQ(patients[1].read1Name, "P_S4_L002_R1_001.fastq");
  // An empty text means that each lane has both reads.
  EXPECT_EQ(unpairedLaneProblem(patients[1].lanes), "");
  EXPECT_EQ(unpairedLaneProblem(patients[2].lanes), "lane L002 has no read-2 file");
  // By default the same names give lane 1 only, and only where there is one.
  const std::vector<RunDirectoryPatient> laneOne = patientsOfRunDirectory(names);
  // Samples 3 and 4 drop out because they have no usable lane 1 read.
  ASSERT_EQ(laneOne.size(), 1u);
  EXPECT_EQ(laneOne[0].sampleNo, 5);
  // In the default mode the lane list stays empty and the pair is found in read1Name and read2Name
  // alone.
  EXPECT_TRUE(laneOne[0].lanes.empty());
}

TEST(RunDirectoryScan, TheLanesOfAnOpenedPairAreThoseOfItsOwnName) {
  // The Q files share sample number and lane with a P pair, but belong to another name and must
  // stay out, unlike in a scan of the whole run. The compressed read 2 of lane 1 is listed as
  // well, although the pair was opened with the plain one.
  const std::vector<std::string> names = {
      "P_S1_L001_R1_001.fastq.gz", "P_S1_L001_R2_001.fastq.gz", "P_S1_L001_R2_001.fastq",
      "P_S1_L002_R1_001.fastq", "P_S1_L002_R2_001.fastq", "P_S1_L003_R2_001.fastq.gz",
      "Q_S1_L002_R1_001.fastq", "Q_S1_L002_R2_001.fastq", "_P_S1_L004_R1_001.fastq"};
  // The opened pair stands for its lane as it was found (the plain partner here).
  EXPECT_EQ(laneTexts(lanesOfPair(names, "P_S1_L001_R1_001.fastq.gz", "P_S1_L001_R2_001.fastq")),
            (std::vector<std::string>{"001:P_S1_L001_R1_001.fastq.gz:P_S1_L001_R2_001.fastq",
                                      "002:P_S1_L002_R1_001.fastq:P_S1_L002_R2_001.fastq",
                                      "003::P_S1_L003_R2_001.fastq.gz"}));
  // Names without a sample and lane part still give one entry, with an empty lane number and
  // nothing added from the listing.
  EXPECT_EQ(laneTexts(lanesOfPair(names, "sample_R1_001.fastq", "sample_R2_001.fastq")),
            (std::vector<std::string>{":sample_R1_001.fastq:sample_R2_001.fastq"}));
  EXPECT_EQ(unpairedLaneProblem(lanesOfPair(names, "P_S1_L001_R1_001.fastq.gz", "P_S1_L001_R2_001.fastq")),
            "lane L003 has no read-1 file");
}

TEST(RunDirectoryScan, ListsEveryEntryOrNoneForAFolderThatCannotBeListed) {
  test::TempDir dir("tavlo-list");
  // The space and the semicolon check that a name comes through in one piece.
  test::writeFile(dir / "a b;c", "");
  std::filesystem::create_directory(dir / "sub");
  std::vector<std::string> names = listDirectoryNames(dir.path().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a b;c", "sub"}));
  // A folder that cannot be listed gives an empty list and no error, so the caller cannot tell it
  // from an empty folder.
  EXPECT_TRUE(listDirectoryNames((dir / "missing").string()).empty());
}

}  // namespace
}  // namespace tavlo
