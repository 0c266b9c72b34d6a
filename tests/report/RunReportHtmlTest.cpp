/*
 * Builds patient records in memory, hands them to makeRunReportHtml with or without a provenance
 * tree, and searches the returned page for exact fragments. Most tests start from
 * analysedPatient() and change single fields before rendering; failedPatient() makes the
 * provenance entry of a patient that has no record. A null provenance pointer stands for results
 * saved without one. Where an expected figure is derived, it follows from the counts in the
 * record, so changing a fixture means working out those fragments again.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "calling/ResultCalc.h"
#include "platform/NumberFormat.h"
#include "report/RunReportHtml.h"
#include "support/RecordBuilder.h"

namespace tavlo {
namespace {

using platform::PlainValue;

// Used where finding a fragment once is not enough, for example to show that a patient has exactly
// one section or that an uncalled entry adds no mark.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A patient with a domain of each kind and its report rows; GeneB_mutR is positive with 150 of
// 1650 informative reads, 37 further pairs carried its core but failed the quality rule, and
// the scan counted its quality figures.
SummaryForEachPatientPtr analysedPatient() {
  // The result rows and the entries are filled separately: the builder adds the rows, and the
  // lines after it put the same call and texts on the entries. A change to a call has to be made
  // in both places.
  SummaryForEachPatientPtr record =
      test::RecordBuilder("1")
          .files("Delta_S1_L001_R1_001.fastq.gz", "Delta_S1_L001_R2_001.fastq.gz", "/runs/r7")
          .totals(11282, 7140, 4142)
          .domain("BIM", "Germline", {{"BIM_wild_type", 450}, {"BIM_variant", 0}}, 450, 0)
          .germlineDNA("BIM", "wt/wt")
          .domain("GeneA", "SomaticDNA", {{"GeneA_normal", 40}, {"GeneA_mut1", 0}}, 40)
          .somaticDNA("GeneA", "ND *1")
          .domain("GeneB", "SomaticDNA", {{"GeneB_normal", 1500}, {"GeneB_mutR", 150}}, 1500, 150)
          .somaticDNA("GeneB_mutR", "Positive", "18.2%", "0.0000000000")
          .domain("OAZ1", "germline_mRNA", {{"OAZ1", 320}}, 320)
          .germlineRNA("OAZ1", "RNA not degraded", "320")
          .domain("FUSION", "fusion_RNA", {{"FUSION_internal_control", 120}, {"FUSION_GeneD", 0}}, 120)
          .somaticRNA("FUSION", "Negative", "120", "<3764 copies")
          .build();
  // The indexes follow the order of the domain calls above: 1 is GeneA and 2 is GeneB, and in both
  // the mutant entry comes second, after the normal one.
  record->mutDomains[1]->mutationMutAr[1]->posNegDetectedOrAlleleType = "ND *1";
  Mutation& mutant = *record->mutDomains[2]->mutationMutAr[1];
  mutant.posNegDetectedOrAlleleType = "Positive";
  mutant.mutantCellRatio = "18.2%";
  mutant.comment = "0.0000000000";
  mutant.referenceFrequencyOfTheMutantReads = 0.01;
  mutant.qualityFailedPairs = 37;
  record->hasQualityFigures = true;
  record->read1Quality = {1000, 151000, 140000};
  record->read2Quality = {1000, 150500, 120400};
  return record;
}

// The report takes the sample name of such a patient from the read 1 path, as Charlie from
// Charlie_S10_L001_R1_001.fastq. The given message comes before the general one, and the page must
// keep that order.
PlainValue failedPatient(const std::string& patientNo, const std::string& read1, const std::string& message) {
  return PlainValue::Dictionary{{"patientNo", patientNo},
                                {"status", "failed"},
                                {"files", PlainValue::Array{PlainValue::Dictionary{{"path", read1}}}},
                                {"messages", PlainValue::Array{message, "Error occurred for files " + read1}}};
}

TEST(RunReportHtml, ShowsTheQualityFiguresAndEveryEntrysFigures) {
  const std::string html = makeRunReportHtml({analysedPatient()}, nullptr);
  // The last two cells are derived. For read 1, 140000 of 151000 is 92.7% and 151000 over 1000 is
  // 151.0; for read 2, 120400 of 150500 is 80.0% and 150500 over 1000 is 150.5.
  for (const std::string_view cell : {"<td class=\"number\">151000</td><td class=\"number\">140000</td>"
                                      "<td class=\"number\">92.7%</td><td class=\"number\">151.0</td>",
                                      "<td class=\"number\">120400</td><td class=\"number\">80.0%</td>"
                                      "<td class=\"number\">150.5</td>"})
    EXPECT_NE(html.find(cell), std::string::npos) << cell;
  // The expected rate is calculated from the entry's own figures: 150 mutant reads, 1500 + 150 =
  // 1650 informative reads and the reference frequency 0.01. The row shows this number in its
  // shortest form, not the text "0.0000000000" that the entry also carries.
  const std::string rate = formatShortest(ResultCalc().falsePositiveRate(150, 1650, 0.01));
  EXPECT_NE(html.find("<tr class=\"entry\"><td class=\"name\">GeneB_mutR</td><td class=\"number\">150</td><td class=\"number\">37</td>"
                      "<td class=\"status-red\">Positive</td><td class=\"number\">18.2%</td><td class=\"number\">" +
                      rate + "</td><td class=\"number\">1650</td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find(">GeneB (SomaticDNA), depth 1650: 1500 normal, 150 mutant<"), std::string::npos);
  // 7140 of the 11282 pairs in totals() is 63.3%.
  EXPECT_NE(html.find("<dd>7140 (63.3%)</dd>"), std::string::npos);
  EXPECT_EQ(html.find(">unknown<"), std::string::npos) << "every figure is known";
}

TEST(RunReportHtml, FiguresOfResultsSavedWithoutThemAreUnknownNotZero) {
  SummaryForEachPatientPtr record = analysedPatient();
  // This flag, not the zeros below, marks the figures as missing. A zero alone could just as well
  // be a measured value.
  record->hasQualityFigures = false;
  record->read1Quality = {};
  record->read2Quality = {};
  record->mutDomains[2]->mutationMutAr[1]->qualityFailedPairs = 0;
  const std::string html = makeRunReportHtml({record}, nullptr);
  // The entries of the five domains in analysedPatient(): 2 + 2 + 2 + 1 + 2. Each has one unknown
  // cell, for its quality failures, and each of the two reads has five, which makes 19. An entry
  // added to the fixture changes this number.
  const std::size_t entries = 9;
  EXPECT_EQ(occurrences(html, "<td class=\"number unknown\">unknown</td>"), 2 * 5 + entries);
  // Zeroed figures must not be presented as those of a file that was read and held nothing.
  EXPECT_EQ(html.find("no bases"), std::string::npos);
  // Only the quality failures are unknown; the matched count of 150 beside them is still shown.
  EXPECT_NE(html.find("<td class=\"number\">150</td><td class=\"number unknown\">unknown</td>"), std::string::npos);
}

TEST(RunReportHtml, TheResultTablesShowTheWindowsCellsInTheirColours) {
  const std::string html = makeRunReportHtml({analysedPatient()}, nullptr);
  // Positive is red, while Negative and RNA not degraded are blue. The allele type and ND *1 carry
  // no status class. A row without a ratio or a copy limit keeps an empty cell, so the columns
  // stay aligned.
  for (const std::string_view row : {
           "<tr><td class=\"name\">BIM</td><td>wt/wt</td></tr>",
           "<tr><td class=\"name\">GeneA</td><td>ND *1</td><td></td></tr>",
           "<tr><td class=\"name\">GeneB_mutR</td><td class=\"status-red\">Positive</td><td>18.2%</td></tr>",
           "<tr><td class=\"name\">OAZ1</td><td class=\"status-blue\">RNA not degraded</td><td>320</td><td></td></tr>",
           "<tr><td class=\"name\">FUSION</td><td class=\"status-blue\">Negative</td><td>120</td><td>&lt;3764 copies</td></tr>",
       })
    EXPECT_NE(html.find(row), std::string::npos) << row;
  // As in the window, the rate of a positive somatic row is no column of its table.
  EXPECT_EQ(html.find("0.0000000000"), std::string::npos);
  // The overview gives every row's call with its text.
  EXPECT_NE(html.find("<span class=\"call status-red\">GeneB_mutR Positive 18.2%</span>"), std::string::npos);
  // A call without a status has the plain class, and with no ratio to add, the text ends after the
  // call.
  EXPECT_NE(html.find("<span class=\"call\">GeneA ND *1</span>"), std::string::npos);
}

TEST(RunReportHtml, ASomaticEntryIsPlottedAgainstTheThresholdsOfItsCall) {
  // 1900 normal and 100 mutant reads with b = 0.001 and α = β = 0.01: FN 2 and FP 6 of 2000.
  SummaryForEachPatientPtr record =
      test::RecordBuilder("3")
          .domain("GeneC", "SomaticDNA", {{"GeneC_normal", 1900}, {"GeneC_ins3", 100}}, 1900, 100)
          .somaticDNA("GeneC_ins3", "Positive", "10.0%")
          .domain("GeneA", "SomaticDNA", {{"GeneA_normal", 40}, {"GeneA_mut1", 0}}, 40)
          .somaticDNA("GeneA", "ND *1")
          .build();
  // The thresholds in the title depend on the three figures set here together with the counts, so
  // changing one of them can move the expected percentages.
  Mutation& entry = *record->mutDomains[0]->mutationMutAr[1];
  entry.referenceFrequencyOfTheMutantReads = 0.001;
  entry.allowableFalsePositiveRate = 0.01;
  entry.allowableFalseNegativeRate = 0.01;
  entry.posNegDetectedOrAlleleType = "Positive";
  record->mutDomains[1]->mutationMutAr[1]->posNegDetectedOrAlleleType = "ND *1";
  const std::string html = makeRunReportHtml({record}, nullptr);
  // The percentages are twice the share of reads: 100 of 2000 reads is 5% and is shown as 10.0%, 2
  // of 2000 becomes 0.2% and 6 of 2000 becomes 0.6%.
  EXPECT_NE(html.find("<title>GeneC_ins3: Positive, 10.0%; Negative at or below 0.2%, Positive at or above 0.6% of "
                      "2000 informative reads</title>"),
            std::string::npos)
      << html;
  // An entry that was not called still has its title, with its 40 reads but without thresholds.
  EXPECT_NE(html.find("<title>GeneA_mut1: ND *1: 40 informative reads</title>"), std::string::npos);
  EXPECT_EQ(occurrences(html, "<line class=\"mark false-positive\""), 1u) << "no threshold for an entry not called";
  EXPECT_EQ(occurrences(html, "<line class=\"mark false-negative\""), 1u);
}

TEST(RunReportHtml, AFailedPatientIsListedWithItsMessagesAfterTheAnalysedOnes) {
  // Patient 1 is in both the records and the provenance, patient 10 only in the provenance. The
  // count of one analysed and one failed shows that patient 1 is not listed twice.
  const PlainValue provenance = PlainValue::Dictionary{
      {"program", "tavlo-cli"},
      {"patients", PlainValue::Array{PlainValue::Dictionary{{"patientNo", "1"}, {"status", "analysed"}},
                                     failedPatient("10", "/runs/r7/Charlie_S10_L001_R1_001.fastq",
                                                   "Two fastq files do not match at @r7.")}}};
  const std::string html = makeRunReportHtml({analysedPatient()}, &provenance);
  EXPECT_NE(html.find("<p>1 analysed, 1 failed.</p>"), std::string::npos);
  // The name is plain text here, not a link, since a failed patient has no section to lead to.
  const std::size_t failed = html.find(
      "<tr class=\"failed\"><td class=\"name\">Charlie</td><td></td><td class=\"number\">10</td>"
      "<td class=\"status-red\">failed</td>");
  ASSERT_NE(failed, std::string::npos) << html;
  // If the analysed row were missing, find would return npos, the largest value, and this
  // comparison would fail as well.
  EXPECT_GT(failed, html.find("<tr class=\"patient\">"));
  const std::size_t first = html.find("<li>Two fastq files do not match at @r7.</li>");
  ASSERT_NE(first, std::string::npos);
  const std::size_t last = html.find("<li>Error occurred for files /runs/r7/Charlie_S10_L001_R1_001.fastq</li>");
  ASSERT_NE(last, std::string::npos);
  EXPECT_GT(last, first);
  EXPECT_EQ(occurrences(html, "<section class=\"patient\""), 1u) << "a failed patient has no page";
}

TEST(RunReportHtml, EveryTextFromAFileIsEscaped) {
  SummaryForEachPatientPtr record = analysedPatient();
  // The name given here wins over the one in the file name: the heading expected below shows it,
  // while x<b> appears only within the path.
  record->sample = SampleIdentity{"ID<7>", "<&\"'>", "P&Q"};
  record->file1 = "x<b>_S1_L001_R1_001.fastq";
  record->fastqFileDir = "/runs/<script>";
  record->mutDomains[2]->mutationMutAr[1]->name = "Gene\"B'";
  const PlainValue provenance = PlainValue::Dictionary{
      {"program", "tavlo-cli"},
      {"commandLine", PlainValue::Array{"tavlo-cli", "\"><script>alert(1)</script>"}},
      {"catalogue", PlainValue::Dictionary{{"path", "/c/<i>.txt"}, {"thresholdLine", "// a < b & c"}}},
      {"preferences",
       PlainValue::Array{PlainValue::Dictionary{{"key", "nD1Threshold"}, {"value", "</td>"}, {"source", "file"}}}},
      {"patients", PlainValue::Array{failedPatient("2", "/r/<u>_S2_L001_R1_001.fastq", "<script>x</script>")}},
      {"notes", PlainValue::Array{"Sample sheet row 3 (<Echo>) has no FASTQ pair."}}};
  const std::string html = makeRunReportHtml({record}, &provenance);
  // The tags <b>, <i>, <u>, <7> and <Echo> each come from one input, so the one printed on failure
  // tells which text went out raw. A cell's own </td> is legitimate, so the doubled one is what
  // betrays an unescaped value. The report's own markup cannot use <b>, <i>, <u> or <script>
  // without failing here.
  for (const std::string_view raw :
       {"<script", "<&\"'>", "<b>", "<i>", "<u>", "</td></td>", "a < b", "<7>", "P&Q", "\"B'", "<Echo>"})
    EXPECT_EQ(html.find(raw), std::string::npos) << raw;
  // The search for raw text would also pass if a text were dropped altogether; these fragments
  // prove that each one is present in its escaped form.
  for (const std::string_view escaped :
       {"<a href=\"#patient-1\">&lt;&amp;&quot;&#39;&gt;</a></td><td class=\"name\">ID&lt;7&gt;</td>",
        "<h2>Patient 1: &lt;&amp;&quot;&#39;&gt;</h2>", "<dd>P&amp;Q</dd>", "/runs/&lt;script&gt;/x&lt;b&gt;_S1",
        "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;", "<td class=\"name\">&lt;/td&gt;</td>", "<td class=\"name\">Gene&quot;B&#39;</td>",
        "<td class=\"name\">&lt;u&gt;</td>", "<li>&lt;script&gt;x&lt;/script&gt;</li>",
        "<li>Sample sheet row 3 (&lt;Echo&gt;) has no FASTQ pair.</li>"})
    EXPECT_NE(html.find(escaped), std::string::npos) << escaped;
}

TEST(RunReportHtml, EachPatientHasAPageOfItsOwnEvenWhereTheirNumbersRepeat) {
  // Merged results may hold two patients of one number.
  const PlainValue provenance = PlainValue::Dictionary{
      {"program", "tavlo-cli"},
      {"time", "2027-01-02T10:00:00Z"},
      {"documents",
       PlainValue::Array{
           PlainValue::Dictionary{{"path", "/d/a.tavlo"}, {"sha256", "ab12"}},
           PlainValue::Dictionary{
               {"path", "/d/b.tavlo"},
               {"provenance", PlainValue::Dictionary{{"program", "tavlo-cli"},
                                                     {"version", "0.1.0"},
                                                     {"startTime", "2027-01-01T09:00:00Z"},
                                                     {"catalogue", PlainValue::Dictionary{{"sha256", "cd34"}}}}}}}}};
  // Both records are built with patient number 1. Ids made from that number would collide, and
  // both links would lead to the same section.
  const std::string html = makeRunReportHtml({analysedPatient(), analysedPatient()}, &provenance);
  EXPECT_NE(html.find("<title>Tavlo run report, 2027-01-02T10:00:00Z</title>"), std::string::npos);
  for (const char* id : {"patient-1", "patient-2"}) {
    EXPECT_EQ(occurrences(html, std::string("<section class=\"patient\" id=\"") + id + "\">"), 1u) << id;
    EXPECT_EQ(occurrences(html, std::string("href=\"#") + id + "\""), 1u) << id;
  }
  // This document has no provenance, so its program and time cells are empty and the digest is its
  // own sha256. The other has no sha256 of its own and shows that of the catalogue within its
  // provenance.
  EXPECT_NE(html.find("<tr><td class=\"path\">/d/a.tavlo</td><td></td><td></td><td class=\"digest\">ab12</td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr><td class=\"path\">/d/b.tavlo</td><td>tavlo-cli 0.1.0</td><td>2027-01-01T09:00:00Z</td>"
                      "<td class=\"digest\">cd34</td></tr>"),
            std::string::npos);
  // The internal control of each patient, with the detection limit its reads give.
  EXPECT_EQ(occurrences(html, ": 120 reads, &lt;3764 copies</title>"), 2u);
}

TEST(RunReportHtml, ResultsWithoutProvenanceSaySo) {
  const std::string html = makeRunReportHtml({analysedPatient()}, nullptr);
  EXPECT_NE(html.find("No provenance recorded"), std::string::npos);
  EXPECT_NE(html.find("<dd class=\"path\">/runs/r7</dd>"), std::string::npos) << "the run folder from the record";
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the page begins with this text.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/>", 0), 0u);
}

}  // namespace
}  // namespace tavlo
