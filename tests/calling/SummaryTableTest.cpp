/*
 * Checks the tab-separated summary text as a whole, so that column order, separators and empty
 * cells are covered along with the values. Records come from RecordBuilder, and makeSummaryTable
 * turns each into one line below the header.
 */
#include "calling/SummaryTable.h"

#include <gtest/gtest.h>

#include "support/RecordBuilder.h"

namespace tavlo {
namespace {

using test::RecordBuilder;

// Six columns, hence five tabs; patient lines keep all five even when cells are empty, so the
// columns stay aligned.
constexpr const char* kHeader = "File\tMutation\tMutantCellPercent or Read#\tND *1\tOAZ-1 reads\tBIM type\n";

TEST(SummaryTable, AnEmptyPatientListGivesTheHeaderAlone) { EXPECT_EQ(makeSummaryTable({}), kHeader); }

TEST(SummaryTable, WritesALinePerPatientWithItsFindingsInOrder) {
  // Patient 2 yields "A, B, G" with "12.5%, 3.0%, 42": DNA findings precede RNA ones, and H is
  // left out because "positive" has a small p. The read column follows OAZ1, not CTRL, and the
  // type column BIM, not BIM2. Only the last part of the folder is shown, with or without a final
  // slash.
  const std::vector<SummaryForEachPatientPtr> patients = {
      RecordBuilder("1")
          .files("P1_S1_L001_R1_001.fastq", "", "/data/run7/")
          .germlineDNA("BIM", "wt/wt")
          .germlineDNA("BIM2", "wt/mut")
          .somaticDNA("A", "Negative", "0.0%")
          .germlineRNA("OAZ1", "RNA not degraded", "1234")
          .germlineRNA("CTRL", "Not Detected", "0")
          .somaticRNA("G", "Negative", "0")
          .build(),
      RecordBuilder("2")
          .files("P2_S2_L001_R1_001.fastq", "", "/data/run7")
          .germlineDNA("BIM", "wt/mut")
          .somaticDNA("A", "Positive", "12.5%")
          .somaticDNA("X", "Negative", "0.0%")
          .somaticDNA("B", "Positive", "3.0%")
          .germlineRNA("OAZ1", "RNA degraded", "7")
          .somaticRNA("G", "Positive", "42")
          .somaticRNA("H", "positive", "9")
          .build(),
      RecordBuilder("3")
          .files("P3_S3_L001_R1_001.fastq", "", "run8")
          .germlineDNA("BIM", "mut/mut")
          .somaticDNA("X", "ND *1", "")
          .somaticDNA("A", "Negative", "0.0%")
          .somaticDNA("Y", "ND *1", "")
          .germlineRNA("OAZ1", "RNA not degraded", "55")
          .somaticRNA("G", "Positive", "5")
          .build(),
      // A catalogue without the OAZ1 and BIM domains: those cells stay empty.
      RecordBuilder("4").files("P4_S4_L001_R1_001.fastq", "", "").build(),
  };
  EXPECT_EQ(makeSummaryTable(patients), std::string(kHeader) +
                                            "run7/P1_S1_L001_R1_001.fastq\tNegative\t\t\t1234\twt/wt\n"
                                            "run7/P2_S2_L001_R1_001.fastq\tA, B, G\t12.5%, 3.0%, 42\t\t7\twt/mut\n"
                                            "run8/P3_S3_L001_R1_001.fastq\tG\t5\tX, Y\t55\tmut/mut\n"
                                            "/P4_S4_L001_R1_001.fastq\tNegative\t\t\t\t\n");
}

}  // namespace
}  // namespace tavlo
