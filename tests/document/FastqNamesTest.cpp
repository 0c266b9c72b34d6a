#include "document/FastqNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tavlo {
namespace {

struct PairCase {
  std::vector<std::string> present;  // names in the folder besides the opened one
  std::string opened;
  std::string file1;
  std::string file2;
  bool found;
};

TEST(FastqNames, FindsThePartnerByTheOpenedName) {
  const std::vector<PairCase> cases = {
      {{"P1_S3_L001_R2_001.fastq"}, "P1_S3_L001_R1_001.fastq", "P1_S3_L001_R1_001.fastq", "P1_S3_L001_R2_001.fastq", true},
      // A compressed read 2 finds a plain read 1 when only that lies beside it.
      {{"P1_S3_L001_R1_001.fastq"}, "P1_S3_L001_R2_001.fastq.gz", "P1_S3_L001_R1_001.fastq", "P1_S3_L001_R2_001.fastq.gz", true},
      // A plain name prefers a plain partner, a compressed name a compressed one.
      {{"x_R2_001.fastq", "x_R2_001.fastq.gz"}, "x_R1_001.fastq", "x_R1_001.fastq", "x_R2_001.fastq", true},
      {{"x_R2_001.fastq", "x_R2_001.fastq.gz"}, "x_R1_001.fastq.gz", "x_R1_001.fastq.gz", "x_R2_001.fastq.gz", true},
      {{"x_R2_001.fastq.gz"}, "x_R1_001.fastq", "x_R1_001.fastq", "x_R2_001.fastq.gz", true},
      // "_R1_" is looked for first.
      {{"a_R2_b_R2_c.fastq"}, "a_R1_b_R2_c.fastq", "a_R1_b_R2_c.fastq", "a_R2_b_R2_c.fastq", true},
      // Only the first two pieces make the partner: a_R2_b has no extension.
      {{"a_R2_b", "a_R2_b_R2_c.fastq"}, "a_R1_b_R1_c.fastq", "a_R1_b_R1_c.fastq", "a_R2_b", false},
      {{"x_R2_001.fq"}, "x_R1_001.fq", "x_R1_001.fq", "x_R2_001.fq", false},
      {{"x_R2_001.FASTQ"}, "x_R1_001.FASTQ", "x_R1_001.FASTQ", "x_R2_001.FASTQ", false},
      {{}, "x_R1_001.fastq", "x_R1_001.fastq", "x_R2_001.fastq", false},
      {{"sample_R2_.fastq"}, "sample.fastq", "", "", false},
  };
  for (const PairCase& c : cases) {
    test::TempDir dir("tavlo-pair");
    test::writeFile(dir / c.opened, "");
    for (const std::string& name : c.present) test::writeFile(dir / name, "");
    const FastqPair pair = findFastqPair(dir.path().string(), c.opened);
    EXPECT_EQ(pair.file1, c.file1) << c.opened;
    EXPECT_EQ(pair.file2, c.file2) << c.opened;
    EXPECT_EQ(pair.found, c.found) << c.opened;
  }
}

TEST(FastqNames, AnEntryOfAnyKindCountsAsThePartner) {
  test::TempDir dir("tavlo-pair");
  std::filesystem::create_directory(dir / "x_R2_001.fastq");
  EXPECT_TRUE(findFastqPair(dir.path().string(), "x_R1_001.fastq").found);
}

TEST(FastqNames, PatientNumberIsTheSampleNumberOfTheRead1Name) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"P1_S3_L001_R1_001.fastq", "3"},
      {"Lung_Sample_S3_L001_R1_001.fastq", "3"},  // the last "_S<digits>_", not "_Sample"
      {"P1_S12_L001_R1_001.fastq.gz", "12"},
      {"A_S1_B_S22_L001_R1_001.fastq", "22"},
      {"P_S03_L001_R1_001.fastq", "03"},
      {"Lung_Sample_L001_R1_001.fastq", "ample"},  // no numbered "_S": after the first "_S"
      {"P1_Sx.fastq", "x.fastq"},
      {"P1_S", ""},
      {"Patient7_L001_R1_001.fastq", "Patient7_L001"},  // no "_S": up to "_R1_"
      {"sample.fastq", "sample.fastq"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(patientNoFromRead1Name(name), expected) << name;
}

}  // namespace
}  // namespace tavlo
