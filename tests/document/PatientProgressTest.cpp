/*
 * Runs two patients through one job and checks the progress reports the view recorded, in order,
 * together with the window fields shown between them. The first patient succeeds and the second
 * fails, so one run covers both the full sequence of phases and one that stops early. Each
 * recorded report carries the number of fields shown before it, which ties the two histories
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentFixture.h"

namespace tavlo {
namespace {

using Phase = PatientProgress::Phase;
using test::DocumentTest;
using test::writeFile;

TEST_F(DocumentTest, EveryPatientReportsItsPhasesInOrderWithItsFields) {
  writePair("A_S1_L001_R1_001.fastq", "A_S1_L001_R2_001.fastq", 3, 1);
  auto [read1, read2] = test::fastqPairTexts(2, 0, "other");  // read names disagree: fails while scanning
  writeFile(m_run / "B_S2_L001_R1_001.fastq", read1);
  writeFile(m_run / "B_S2_L001_R2_001.fastq", read2);
  ASSERT_TRUE(open("A_S1_L001_R1_001.fastq"));
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();

  const auto [aRead1, aRead2] = test::fastqPairTexts(3, 1);
  struct Expected {
    Phase phase;
    std::string file1;
    std::int64_t inputBytes;
  };
  const std::vector<Expected> expected = {
      {Phase::copying, "A_S1_L001_R1_001.fastq", static_cast<std::int64_t>(aRead1.size() + aRead2.size())},
      {Phase::scanning, "A_S1_L001_R1_001.fastq", 0},
      {Phase::finished, "A_S1_L001_R1_001.fastq", 0},
      {Phase::copying, "B_S2_L001_R1_001.fastq", static_cast<std::int64_t>(read1.size() + read2.size())},
      {Phase::scanning, "B_S2_L001_R1_001.fastq", 0},  // and no finished: it failed
  };
  const auto& seen = m_view.progressHistory;
  // Must end the test on a mismatch: the loop and the fixed indexes 1, 2 and 4 below read `seen`
  // unchecked.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].progress.phase, expected[i].phase);
    EXPECT_EQ(seen[i].progress.file1, expected[i].file1);
    EXPECT_EQ(seen[i].progress.inputBytes, expected[i].inputBytes);
  }
  // A's final totals were shown before it was reported finished, and B's scan fields came after.
  const auto& fields = m_view.fieldHistory;
  // With no field shown before report 2, the index in the next check would wrap below zero.
  ASSERT_GE(seen[2].fieldsBefore, 1u);
  EXPECT_EQ(fields[seen[2].fieldsBefore - 1], std::make_pair(WindowField::readsFailedToBeMapped, std::string("0")));
  bool aTotalShown = false;
  // Only fields shown between A's scanning and finished reports count here; 4 is the 3 + 1 pairs
  // written for A.
  for (std::size_t i = seen[1].fieldsBefore; i < seen[2].fieldsBefore; ++i)
    aTotalShown = aTotalShown || fields[i] == std::make_pair(WindowField::totalNumberOfReads, std::string("4"));
  EXPECT_TRUE(aTotalShown);
  EXPECT_GT(fields.size(), seen[4].fieldsBefore);
}

}  // namespace
}  // namespace tavlo
