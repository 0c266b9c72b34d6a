/*
 * Checks the three machine-readable outputs, the long tab-separated table, the run JSON and the
 * MultiQC table, against one hand-built patient record. The tests take the record from patientOne,
 * change the fields they are about, and compare the produced text with literal cells and JSON
 * fragments. Expected false positive rates are computed with ResultCalc and formatShortest, so the
 * tests pin how a rate is written and from which counts, not its value. Failed patients have no
 * record: they reach the long table only through the provenance value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "calling/MachineReadableOutputs.h"
#include "calling/ResultCalc.h"
#include "platform/NumberFormat.h"
#include "support/RecordBuilder.h"

namespace tavlo {
namespace {

using platform::PlainValue;

// Splits on newlines and drops them. A newline at the end of the text adds no empty element, so
// the size of the result is the number of rows, while a blank line in the middle would still count
// as one.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// One patient with a domain of each kind and the report rows the calls gave them; GeneB_mutR is
// positive with `mutantReads` of 1500 + `mutantReads` informative reads.
SummaryForEachPatientPtr patientOne(std::int64_t mutantReads, double referenceFrequency) {
  // The order of the domain calls matters: the tests reach GeneB as mutDomains[2] and its mutant
  // as mutationMutAr[1], and the long table's row numbers follow the same order. A domain inserted
  // before GeneB would shift all of these.
  SummaryForEachPatientPtr record =
      test::RecordBuilder("1")
          .files("Delta_S1_L001_R1_001.fastq.gz", "Delta_S1_L001_R2_001.fastq.gz", "/d")
          .domain("BIM", "Germline", {{"BIM_wild_type", 450}, {"BIM_variant", 0}})
          .germlineDNA("BIM", "wt/wt")
          .domain("GeneA", "SomaticDNA", {{"GeneA_normal", 40}, {"GeneA_mut1", 0}}, 40)
          .somaticDNA("GeneA", "ND *1")
          .domain("GeneB", "SomaticDNA", {{"GeneB_normal", 1500}, {"GeneB_mutR", mutantReads}}, 1500, mutantReads)
          .somaticDNA("GeneB_mutR", "Positive", "18.2%", "0.0000000000")
          .domain("OAZ1", "germline_mRNA", {{"OAZ1", 320}})
          .germlineRNA("OAZ1", "RNA not degraded", "320")
          .domain("FUSION", "fusion_RNA", {{"FUSION_internal_control", 120}})
          .somaticRNA("FUSION", "Negative", "120", "<3764 copies")
          .domain("FUSION2", "fusion_RNA", {{"FUSION_internal_control", 0}})
          .somaticRNA("FUSION2", "Control Not Working")
          .build();
  // Taken by reference so that the assignments below change the record itself. They give the entry
  // the same call, ratio and comment as its report row, because the outputs show the mutant in
  // both places.
  Mutation& mutant = *record->mutDomains[2]->mutationMutAr[1];
  mutant.posNegDetectedOrAlleleType = "Positive";
  mutant.mutantCellRatio = "18.2%";
  mutant.comment = "0.0000000000";  // the report's ten decimals of a rate below 5e-11
  mutant.referenceFrequencyOfTheMutantReads = referenceFrequency;
  return record;
}

// Builds run provenance with one analysed and one failed patient. The analysed one is there to
// show that it adds no row of its own; the failed one carries two messages, the second with a tab
// inside, which would break a tab-separated row if written as it is.
PlainValue provenanceWithFailedPatient() {
  const PlainValue file(
      PlainValue::Dictionary{{"path", "/d/Charlie_S10_L001_R1_001.fastq"}, {"size", std::int64_t{9}}});
  const PlainValue failed(PlainValue::Dictionary{
      {"patientNo", "10"},
      {"status", "failed"},
      {"files", PlainValue::Array{file}},
      {"messages", PlainValue::Array{"Two fastq files do not match.", "Error occurred\tfor files x and y"}}});
  const PlainValue analysed(PlainValue::Dictionary{{"patientNo", "1"}, {"status", "analysed"}});
  return PlainValue(PlainValue::Dictionary{{"patients", PlainValue::Array{analysed, failed}}});
}

// Pins the row layout: the header at 0, the entries at 1 to 9, the domain rows at 10 to 15 and the
// failed patient at 16. Entry rows leave the depth empty and fill quality_failed_pairs; domain
// rows do the opposite.
TEST(LongTable, HasADomainRowPerReportRowAndARowPerFailedPatient) {
  const PlainValue provenance = provenanceWithFailedPatient();
  SummaryForEachPatientPtr patient = patientOne(150, 0.01);
  patient->sample = SampleIdentity{"D-01", "Delta", "Onc"};
  patient->hasQualityFigures = true;
  patient->read1Quality = {2000, 300000, 281000};
  patient->read2Quality = {2000, 298000, 250000};
  patient->mutDomains[2]->mutationMutAr[1]->qualityFailedPairs = 7;
  const std::vector<std::string> rows = lines(makeLongTable({patient}, &provenance));
  // The rate is expected from the mutant's 150 reads out of 1500 + 150 = 1650 informative reads,
  // with the reference frequency given to patientOne.
  const std::string rate = formatShortest(ResultCalc().falsePositiveRate(150, 1650, 0.01));
  // Header, nine entries (two each for BIM, GeneA and GeneB, one each for OAZ1, FUSION and
  // FUSION2), six report rows and one failed patient. This is an ASSERT because the fixed indexes
  // below would run past the end of a shorter table.
  ASSERT_EQ(rows.size(), 1u + 9 + 6 + 1);
  EXPECT_EQ(
      rows[0],
      "sample\tpatient_no\tstatus\tlevel\tdomain\tdomain_type\tentry\tread_count\tcall\tmutant_cell_ratio_percent\t"
      "false_positive_rate\tinformative_reads\tdiagnosis\tcomment\tmessage\tsample_id\tsample_name\tsample_project\t"
      "depth\tquality_failed_pairs\tread1_q30_percent\tread1_mean_length\tread2_q30_percent\tread2_mean_length");
  // The sheet's row and the quality figures stand on every row of the patient.
  const std::string sample = "\tD-01\tDelta\tOnc\t";
  // Derived from the reads, bases and Q30 bases set above: 281000 / 300000 is 93.7 % and 300000 /
  // 2000 is a mean length of 150.0 for read 1; 250000 / 298000 is 83.9 % and 298000 / 2000 is
  // 149.0 for read 2.
  const std::string quality = "\t93.7\t150.0\t83.9\t149.0";
  EXPECT_EQ(rows[6], "Delta\t1\tanalysed\tentry\tGeneB\tSomaticDNA\tGeneB_mutR\t150\tPositive\t18.2\t" + rate +
                         "\t1650\t\t\t" + sample + "\t7" + quality);
  EXPECT_EQ(rows[5], "Delta\t1\tanalysed\tentry\tGeneB\tSomaticDNA\tGeneB_normal\t1500\t\t\t\t\t\t\t" + sample + "\t0" +
                         quality);
  const std::vector<std::string> domainRows = {
      "Delta\t1\tanalysed\tdomain\tBIM\tGermline\t\t\t\t\t\t\twt/wt\t\t" + sample + "0\t" + quality,
      "Delta\t1\tanalysed\tdomain\tGeneA\tSomaticDNA\t\t\t\t\t\t\tND *1\t\t" + sample + "40\t" + quality,
      "Delta\t1\tanalysed\tdomain\tGeneB\tSomaticDNA\tGeneB_mutR\t150\t\t18.2\t" + rate + "\t1650\tPositive\t\t" + sample +
          "1650\t" + quality,
      "Delta\t1\tanalysed\tdomain\tOAZ1\tgermline_mRNA\t\t320\t\t\t\t\tRNA not degraded\t\t" + sample + "0\t" + quality,
      "Delta\t1\tanalysed\tdomain\tFUSION\tfusion_RNA\t\t120\t\t\t\t\tNegative\t<3764 copies\t" + sample + "0\t" + quality,
      "Delta\t1\tanalysed\tdomain\tFUSION2\tfusion_RNA\t\t\t\t\t\t\tControl Not Working\t\t" + sample + "0\t" + quality,
  };
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 10, rows.begin() + 16), domainRows);
  // The sample name comes from the file name in the provenance, up to "_S10". The two messages are
  // joined by a space and the tab inside the second becomes a space, so the row keeps its column
  // count.
  EXPECT_EQ(rows[16],
            "Charlie\t10\tfailed\tpatient\t\t\t\t\t\t\t\t\t\t\t"
            "Two fastq files do not match. Error occurred for files x and y\t\t\t\t\t\t\t\t\t");
  // Saved without quality figures: unknown, not zero.
  patient->hasQualityFigures = false;
  // The entry still holds 7 quality-failed pairs, yet that cell is empty too: hasQualityFigures
  // governs it together with the four read columns.
  EXPECT_EQ(lines(makeLongTable({patient}, nullptr))[6],
            "Delta\t1\tanalysed\tentry\tGeneB\tSomaticDNA\tGeneB_mutR\t150\tPositive\t18.2\t" + rate + "\t1650\t\t\t" +
                sample + "\t\t\t\t\t");
}

// The record's stored comment is the rounded text "0.0000000000", so the outputs can pass only by
// computing the rate again from the counts and the reference frequency. The text must be the
// shortest form that still reads back as the same double.
TEST(MachineReadableOutputs, WriteAFalsePositiveRateWithItsSignificantDigits) {
  struct Case {
    std::int64_t mutantReads;
    double referenceFrequency;
  };
  // A rate far below what ten decimals show, one near their last digit, an ordinary one.
  const std::vector<Case> cases = {{300, 0.01}, {150, 0.01}, {40, 0.02}};
  for (const Case& c : cases) {
    const double rate = ResultCalc().falsePositiveRate(c.mutantReads, 1500 + c.mutantReads, c.referenceFrequency);
    const std::string text = formatShortest(rate);
    SCOPED_TRACE(text);
    // A rate of exactly zero would have no significant digits to lose, and the case would prove
    // nothing.
    ASSERT_NE(rate, 0.0);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), rate);
    const std::vector<SummaryForEachPatientPtr> patients = {patientOne(c.mutantReads, c.referenceFrequency)};
    // The tabs on both sides make the match a whole cell, not part of a longer number.
    EXPECT_NE(makeLongTable(patients, nullptr).find("\t" + text + "\t"), std::string::npos);
    const std::string json = makeRunJson(patients, nullptr);
    EXPECT_NE(json.find("\"falsePositiveRate\": " + text + ","), std::string::npos) << "the entry's number";
    EXPECT_NE(json.find("\"falsePositiveRate\": \"" + text + "\""), std::string::npos) << "the report row's text";
    EXPECT_EQ(json.find("0.0000000000"), std::string::npos);
  }
}

TEST(MultiqcTable, HeadersGiveEveryColumnATitleADescriptionAndAFormat) {
  const std::vector<SummaryForEachPatientPtr> patients = {patientOne(150, 0.01)};
  const std::string json = makeMultiqcTable(patients, MultiqcFormat::json);
  const std::string tsv = makeMultiqcTable(patients, MultiqcFormat::tsv);
  struct Column {
    const char* key;
    const char* title;
    const char* format;
  };
  const std::vector<Column> columns = {
      {"read_pairs", "Read pairs", "{:,.0f}"},
      {"mapped_percent", "Mapped", "{:,.1f}"},
      {"unassigned_percent", "Unassigned", "{:,.1f}"},
      {"positive_findings", "Positive findings", "{:,.0f}"},
      {"bim_type", "BIM type", "{}"},
      {"rna_degraded", "RNA degraded", "{}"},
      {"sample_id", "Sample ID", "{}"},
      {"sample_name", "Sample name", "{}"},
      {"sample_project", "Project", "{}"},
      {"read1_q30_percent", "R1 Q30", "{:,.1f}"},
      {"read2_q30_percent", "R2 Q30", "{:,.1f}"},
      {"read1_mean_length", "R1 length", "{:,.1f}"},
      {"read2_mean_length", "R2 length", "{:,.1f}"},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.key);
    const std::string key = c.key;
    const std::size_t inJson = json.find("\"" + key + "\": {\n      \"title\": \"" + c.title + "\",\n");
    ASSERT_NE(inJson, std::string::npos) << json;
    // Both searches start at this column's header and must meet at the same place, so the first
    // format after the key has to be the expected one. Searching for the expected text alone could
    // match a later column with the same format.
    EXPECT_EQ(json.find("\"format\": \"" + std::string(c.format) + "\"", inJson), json.find("\"format\"", inJson));
    const std::size_t inTsv = tsv.find("#   " + key + ":\n#     title: '" + c.title + "'\n#     description: '");
    ASSERT_NE(inTsv, std::string::npos) << tsv;
    EXPECT_EQ(tsv.find("#     format: '" + std::string(c.format) + "'\n", inTsv), tsv.find("#     format:", inTsv));
  }
  EXPECT_LT(json.find("\"headers\""), json.find("\"data\""));
  EXPECT_LT(tsv.find("# headers:\n"), tsv.find("Sample\tread_pairs"));
}

// The sheet name differs from the file name's sample here, which shows that "sample" still comes
// from the file name while "sampleSheet" carries the sheet's row, with its quotes escaped and its
// empty project kept as an empty string.
TEST(RunJson, SchemaTwoAddsTheSheetRowAndTheQualityFiguresThatSchemaOneLeavesOut) {
  SummaryForEachPatientPtr patient = patientOne(150, 0.01);
  patient->sample = SampleIdentity{"D-01", "Delta \"1\"", ""};
  patient->hasQualityFigures = true;
  patient->read1Quality = {2000, 300000, 281000};
  // With no reads and no bases both quotients would divide by zero; the output gives null for
  // them.
  patient->read2Quality = {0, 0, 0};
  patient->mutDomains[2]->mutationMutAr[1]->qualityFailedPairs = 7;
  const std::string two = makeRunJson({patient}, nullptr);
  for (const std::string& expected : {
           std::string("{\n  \"schema\": 2,"),
           std::string("\"sample\": \"Delta\",\n      \"sampleSheet\": {\n        \"id\": \"D-01\",\n        \"name\": "
                       "\"Delta \\\"1\\\"\",\n        \"project\": \"\"\n      },"),
           std::string("\"read1\": {\n          \"reads\": 2000,\n          \"bases\": 300000,\n          \"q30Bases\": "
                       "281000,\n          \"q30Percent\": 93.7,\n          \"meanLength\": 150.0\n        }"),
           std::string("\"q30Percent\": null,\n          \"meanLength\": null"),  // read 2 without a base
           std::string("\"mutantReads\": 150,\n          \"depth\": 1650,"),
           std::string("\"informativeReads\": 1650,\n              \"qualityFailedPairs\": 7"),
       }) {
    EXPECT_NE(two.find(expected), std::string::npos) << expected << "\nin\n" << two;
  }
  const std::string one = makeRunJson({patient}, nullptr, 1);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // text begins with the schema number.
  EXPECT_EQ(one.rfind("{\n  \"schema\": 1,", 0), 0u);
  // The bare words are searched without quotes, so they would also be found inside a longer key or
  // a value; the patient's own texts must not contain them.
  for (const char* added : {"sampleSheet", "quality", "depth", "qualityFailedPairs"})
    EXPECT_EQ(one.find(added), std::string::npos) << added;

  // Absent figures are written as null under schema 2, not left out, so a reader finds the same
  // keys for each patient. The entry's stored 7 is hidden again.
  patient->hasQualityFigures = false;
  patient->sample.reset();
  const std::string unknown = makeRunJson({patient}, nullptr);
  EXPECT_NE(unknown.find("\"sampleSheet\": null,"), std::string::npos);
  EXPECT_NE(unknown.find("\"quality\": null,"), std::string::npos);
  EXPECT_NE(unknown.find("\"qualityFailedPairs\": null"), std::string::npos);
}

}  // namespace
}  // namespace tavlo
