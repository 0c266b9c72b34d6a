/*
 * Checks the short labels that tell files with like names apart, and the file name proposed for a
 * run folder.
 */
#include "ui/PathLabels.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

TEST(PathLabels, NameEachFileByItsFolderAndAsMuchMoreAsTellsThemApart) {
  // In the third case two paths share "fastq/D_R1.fastq" and each gain one more folder, while
  // "other/D_R1.fastq" is already unique. Identical paths can never differ, so they end up with
  // all their folders.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{"/data/run7/Delta_S1_L001_R1_001.fastq.gz"}, {"run7/Delta_S1_L001_R1_001.fastq.gz"}},
      {{"/data/run7/Delta_S1_L001_R1_001.fastq.gz", "/data/run8/Delta_S1_L001_R1_001.fastq.gz"},
       {"run7/Delta_S1_L001_R1_001.fastq.gz", "run8/Delta_S1_L001_R1_001.fastq.gz"}},
      {{"/a/2026/fastq/D_R1.fastq", "/a/2027/fastq/D_R1.fastq", "/a/2027/other/D_R1.fastq"},
       {"2026/fastq/D_R1.fastq", "2027/fastq/D_R1.fastq", "other/D_R1.fastq"}},
      {{"/x.tavlo", "/data/x.tavlo"}, {"x.tavlo", "data/x.tavlo"}},
      {{"/same/run/a.tavlo", "/same/run/a.tavlo"}, {"same/run/a.tavlo", "same/run/a.tavlo"}},
      {{}, {}},
  };
  for (const auto& [paths, labels] : cases)
    EXPECT_EQ(distinctPathLabels(paths), labels) << ::testing::PrintToString(paths);
}

TEST(PathLabels, ProposeTheRunFoldersName) {
  EXPECT_EQ(proposedFileName("/data/run7", "tavlo"), "run7.tavlo");
  // A slash at the end does not leave the name empty.
  EXPECT_EQ(proposedFileName("/data/run7/", "txt"), "run7.txt");
  EXPECT_EQ(proposedFileName("", "tavlo"), "Results.tavlo");
}

}  // namespace
}  // namespace tavlo
