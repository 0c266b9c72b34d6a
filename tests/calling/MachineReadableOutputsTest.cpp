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

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// One patient with a domain of each kind and the report rows the calls gave them; GeneB_mutR is
// positive with `mutantReads` of 1500 + `mutantReads` informative reads.
SummaryForEachPatientPtr patientOne(std::int64_t mutantReads, double referenceFrequency) {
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
  Mutation& mutant = *record->mutDomains[2]->mutationMutAr[1];
  mutant.posNegDetectedOrAlleleType = "Positive";
  mutant.mutantCellRatio = "18.2%";
  mutant.comment = "0.0000000000";  // the report's ten decimals of a rate below 5e-11
  mutant.referenceFrequencyOfTheMutantReads = referenceFrequency;
  return record;
}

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

TEST(LongTable, HasADomainRowPerReportRowAndARowPerFailedPatient) {
  const PlainValue provenance = provenanceWithFailedPatient();
  const std::vector<std::string> rows = lines(makeLongTable({patientOne(150, 0.01)}, &provenance));
  const std::string rate = formatShortest(ResultCalc().falsePositiveRate(150, 1650, 0.01));
  ASSERT_EQ(rows.size(), 1u + 9 + 6 + 1);
  EXPECT_EQ(
      rows[0],
      "sample\tpatient_no\tstatus\tlevel\tdomain\tdomain_type\tentry\tread_count\tcall\tmutant_cell_ratio_percent\t"
      "false_positive_rate\tinformative_reads\tdiagnosis\tcomment\tmessage");
  EXPECT_EQ(rows[6],
            "Delta\t1\tanalysed\tentry\tGeneB\tSomaticDNA\tGeneB_mutR\t150\tPositive\t18.2\t" + rate + "\t1650\t\t\t");
  const std::vector<std::string> domainRows = {
      "Delta\t1\tanalysed\tdomain\tBIM\tGermline\t\t\t\t\t\t\twt/wt\t\t",
      "Delta\t1\tanalysed\tdomain\tGeneA\tSomaticDNA\t\t\t\t\t\t\tND *1\t\t",
      "Delta\t1\tanalysed\tdomain\tGeneB\tSomaticDNA\tGeneB_mutR\t150\t\t18.2\t" + rate + "\t1650\tPositive\t\t",
      "Delta\t1\tanalysed\tdomain\tOAZ1\tgermline_mRNA\t\t320\t\t\t\t\tRNA not degraded\t\t",
      "Delta\t1\tanalysed\tdomain\tFUSION\tfusion_RNA\t\t120\t\t\t\t\tNegative\t<3764 copies\t",
      "Delta\t1\tanalysed\tdomain\tFUSION2\tfusion_RNA\t\t\t\t\t\t\tControl Not Working\t\t",
  };
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 10, rows.begin() + 16), domainRows);
  EXPECT_EQ(rows[16],
            "Charlie\t10\tfailed\tpatient\t\t\t\t\t\t\t\t\t\t\t"
            "Two fastq files do not match. Error occurred for files x and y");
}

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
    ASSERT_NE(rate, 0.0);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), rate);
    const std::vector<SummaryForEachPatientPtr> patients = {patientOne(c.mutantReads, c.referenceFrequency)};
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
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.key);
    const std::string key = c.key;
    const std::size_t inJson = json.find("\"" + key + "\": {\n      \"title\": \"" + c.title + "\",\n");
    ASSERT_NE(inJson, std::string::npos) << json;
    EXPECT_EQ(json.find("\"format\": \"" + std::string(c.format) + "\"", inJson), json.find("\"format\"", inJson));
    const std::size_t inTsv = tsv.find("#   " + key + ":\n#     title: '" + c.title + "'\n#     description: '");
    ASSERT_NE(inTsv, std::string::npos) << tsv;
    EXPECT_EQ(tsv.find("#     format: '" + std::string(c.format) + "'\n", inTsv), tsv.find("#     format:", inTsv));
  }
  EXPECT_LT(json.find("\"headers\""), json.find("\"data\""));
  EXPECT_LT(tsv.find("# headers:\n"), tsv.find("Sample\tread_pairs"));
}

}  // namespace
}  // namespace tavlo
