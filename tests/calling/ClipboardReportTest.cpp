/*
 * Checks makeClipboardReport by comparing its whole text, tabs and line ends included. The report
 * opens with a count block for each selected patient, goes on with one matrix line per selected
 * patient and ends with five result sections. Rows are picked by their index in the record list,
 * and the matrix header is taken from the first record even when that record is not selected.
 */
#include "calling/ClipboardReport.h"

#include <gtest/gtest.h>

#include "support/RecordBuilder.h"

namespace tavlo {
namespace {

using test::RecordBuilder;

// A record with one domain of each kind the count matrix knows, and one it does not.
RecordBuilder panelRecord(const std::string& patientNo) {
  // The builder is returned unfinished, so that a test can chain totals and result rows before
  // build().
  RecordBuilder builder(patientNo);
  // In the matrix line of patient 1, BIM and D2 each fill two columns (10 and 2, 30 and 3), OAZ1
  // fills one with 5, and F fills one with the sum 5 + 7 = 12. Q gets no column because of its
  // type, and E, which has no entries, still gets two columns of 0.
  builder.domain("BIM", "Germline", {{"BIM_wt", 10}, {"BIM_del", 2}}, 10, 2)
      .domain("D2", "SomaticDNA", {{"D2_normal", 30}, {"D2_mut", 3}}, 30, 3)
      .domain("OAZ1", "germline_mRNA", {{"OAZ1", 5}, {"OAZ1_x", 7}}, 5, 7)
      .domain("F", "fusion_RNA", {{"F_a", 5}, {"F_b", 7}}, 5, 7)
      .domain("Q", "other", {{"Q_1", 1}}, 1, 0)
      .domain("E", "SomaticDNA", {});
  return builder;
}

TEST(ClipboardReport, WritesBlocksMatrixAndSectionsOfTheSelectedPatientsInRowOrder) {
  // Patient 3 has just the domain Q, so its matrix line ends after the number: cells follow the
  // patient's own domains, not the header.
  const std::vector<SummaryForEachPatientPtr> patients = {
      panelRecord("0").build(),
      panelRecord("1")
          .totals(100, 60, 40)
          .germlineDNA("BIM", "wt/mut")
          .somaticDNA("D2", "Positive", "12.5%", "0.0000012345")
          .somaticDNA("D3", "Negative", "0.0%", "")
          .somaticDNA("D4", "ND *1", "", "")
          .germlineRNA("OAZ1", "RNA not degraded", "5", "")
          .somaticRNA("F", "Positive", "12", "<100 copies")
          .build(),
      panelRecord("2").build(),
      RecordBuilder("3")
          .totals(-1, 0, 7)
          .domain("Q", "other", {{"Q_1", 4}})
          .germlineDNA("Q", "wt/wt")
          .somaticDNA("Q", "Negative", "0.0%", "")
          .germlineRNA("Q", "Not Detected", "0", "")
          .build(),
  };
  // Within a section the patient's number stands on its first row, and further rows such as D3 and
  // D4 begin with a bare tab. The total of -1 is printed as it is stored.
  const std::string expected =
      // The count blocks, one per selected patient: patient 1, then patient 3.
      "P1_S1_L001_R1_001.fastq\nP1_S1_L001_R2_001.fastq\n"
      "TotalNumberOfReads\t100\nReadsMapped\t60\nReadsFailedToBeMapped\t40\n\n"
      "BIM_wt\t10\nBIM_del\t2\nD2_normal\t30\nD2_mut\t3\nOAZ1\t5\nOAZ1_x\t7\nF_a\t5\nF_b\t7\nQ_1\t1\n"
      "----------------------------\n"
      "P3_S3_L001_R1_001.fastq\nP3_S3_L001_R2_001.fastq\n"
      "TotalNumberOfReads\t-1\nReadsMapped\t0\nReadsFailedToBeMapped\t7\n\n"
      "Q_1\t4\n"
      "----------------------------\n"
      // The count matrix, its header from record 0, selected or not.
      "Patient #\tBIM wt\tBIM mut\tD2 norm\tD2 mut\tOAZ1\tF\tE norm\tE mut\t\n"
      "1\t10\t2\t30\t3\t5\t12\t0\t0\t\n"
      "3\t\n"
      // The result sections (germline DNA, somatic DNA, germline DNA again as allele types,
      // germline RNA, somatic RNA), with an empty line for a patient without rows in a section.
      "----------------------------\n"
      "Patient#\tArea\tAllele Type\n"
      "1\tBIM\twt/mut\n"
      "3\tQ\twt/wt\n"
      "Patient#\tArea\tDiagnosis\tMutantCellRatio\tFalsePositiveRate\n"
      "1\tD2\tPositive\t12.5%\t0.0000012345\n"
      "\tD3\tNegative\t0.0%\t\n"
      "\tD4\tND *1\t\t\n"
      "3\tQ\tNegative\t0.0%\t\n"
      "Patient#\tArea\tAlleleType\n"
      "1\tBIM\twt/mut\n"
      "3\tQ\twt/wt\n"
      "Patient#\tGene\tDiagnosis\tNumberOfReads\tComment\n"
      "1\tOAZ1\tRNA not degraded\t5\t\n"
      "3\tQ\tNot Detected\t0\t\n"
      "Patient#\tGene\tDiagnosis\tNumberOfReads\tComment\n"
      "1\tF\tPositive\t12\t<100 copies\n"
      "3\n";
  // The rows are passed as 3, 1 and yet patient 1 comes first.
  EXPECT_EQ(makeClipboardReport(patients, {3, 1}), expected);
  EXPECT_EQ(makeClipboardReport(patients, {1, 3, 9}), expected) << "a row outside the list is passed over";
}

// Without records there is no first record to take a header from, so the text is empty although
// row 0 is asked for. With a record but no selection, the headers and the separator after the
// matrix remain.
TEST(ClipboardReport, WithoutSelectionOrRecordsLittleOrNothingIsWritten) {
  EXPECT_EQ(makeClipboardReport({}, {0}), "");
  const std::string headersOnly =
      "Patient #\tQ_only\t\n"
      "----------------------------\n"
      "Patient#\tArea\tAllele Type\n"
      "Patient#\tArea\tDiagnosis\tMutantCellRatio\tFalsePositiveRate\n"
      "Patient#\tArea\tAlleleType\n"
      "Patient#\tGene\tDiagnosis\tNumberOfReads\tComment\n"
      "Patient#\tGene\tDiagnosis\tNumberOfReads\tComment\n";
  EXPECT_EQ(makeClipboardReport({RecordBuilder("1").domain("Q_only", "fusion_RNA", {}).build()}, {}), headersOnly);
}

}  // namespace
}  // namespace tavlo
