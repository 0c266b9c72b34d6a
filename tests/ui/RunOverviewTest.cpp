/*
 * Checks the table that sums up a run: one row per patient, with names and read figures first and
 * then one column per domain. The tests fill it from the same three patients and read it back
 * through its cells. Sorting and filtering change only which patient a row shows, so rows are
 * traced back to positions in the patient list. Both settings belong to the overview and outlast a
 * new list of patients.
 */
#include "ui/RunOverview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RecordBuilder.h"

namespace tavlo {
namespace {

using test::RecordBuilder;

// Three patients of one catalogue (BIM germline, EGFR somatic DNA with two mutant entries, ALK
// fusion), with and without a sample sheet row.
std::vector<SummaryForEachPatientPtr> threePatients() {
  auto build = [](const std::string& no, const std::string& file1, std::int64_t total, std::int64_t mapped,
                  const std::string& egfr, const std::string& alk) {
    RecordBuilder builder(no);
    builder.files(file1, "R2.fastq", "/data/run7")
        .totals(total, mapped, total - mapped)
        .domain("BIM", "Germline", {{"BIM_wt", 1}})
        .germlineDNA("BIM", "wt/mut")
        .domain("EGFR", "SomaticDNA", {{"EGFR_normal", 1}, {"L858R", 1}, {"T790M", 1}});
    // A positive EGFR gets a row for each mutant entry, any other result a single row for the
    // whole domain, so both forms of the cell text can be checked.
    if (egfr == "Positive") {
      builder.somaticDNA("L858R", "Positive", "12.5%").somaticDNA("T790M", "Negative", "0.0%");
    } else {
      builder.somaticDNA("EGFR", egfr);
    }
    return builder.domain("ALK", "fusion_RNA", {{"ALK_n", 0}})
        .somaticRNA("ALK", alk, alk == "Positive" ? "40" : "")
        .build();
  };
  // The list order, 1, 10, 2, is not the numeric one, so a sort by patient number has something to
  // change. The tests refer to these patients by position: Delta 0, Alpha 1, Bravo 2.
  auto delta = build("1", "Delta_S1_L001_R1_001.fastq.gz", 1000, 500, "Negative", "Not Detected");
  auto alpha = build("10", "Alpha_S10_L001_R1_001.fastq.gz", 200, 190, "Positive", "Positive");
  auto bravo = build("2", "Bravo_S2_L001_R1_001.fastq.gz", 5000, 0, "ND *1", "Not Detected");
  alpha->sample = SampleIdentity{"S-010", "Patient Alpha", "P1"};
  // The empty name makes the Sample column fall back to the file's name, while the ID still comes
  // from the sheet. Delta has no sheet row at all, so its ID stays empty.
  bravo->sample = SampleIdentity{"S-002", "", "P1"};
  return {delta, alpha, bravo};
}

// Goes by the rows as shown, so the texts follow the current sort and filter.
std::vector<std::string> column(const RunOverview& overview, std::size_t index) {
  std::vector<std::string> texts;
  for (std::size_t row = 0; row < overview.rowCount(); ++row) texts.push_back(overview.cell(row, index).text);
  return texts;
}

TEST(RunOverview, HasARowPerPatientWithItsNamesFiguresAndACallPerDomain) {
  RunOverview overview;
  overview.setPatients(threePatients());
  std::vector<std::string> titles;
  // The five general columns take the indexes 0 to 4, so BIM is column 5, EGFR 6 and ALK 7 in the
  // checks below.
  for (const OverviewColumn& c : overview.columns()) titles.push_back(c.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Sample", "ID", "Patient", "Read pairs", "Mapped", "BIM", "EGFR", "ALK"}));
  ASSERT_EQ(overview.rowCount(), 3u);
  // The sheet's name where it gives one, else the file's.
  EXPECT_EQ(column(overview, 0), (std::vector<std::string>{"Delta", "Patient Alpha", "Bravo"}));
  EXPECT_EQ(column(overview, 1), (std::vector<std::string>{"", "S-010", "S-002"}));
  EXPECT_EQ(column(overview, 3), (std::vector<std::string>{"1000", "200", "5000"}));
  // Mapped pairs as a share of all read pairs: 190 of 200 are 95.0%.
  EXPECT_EQ(column(overview, 4), (std::vector<std::string>{"50.0%", "95.0%", "0.0%"}));
  // Only a positive call carries its percentage; the 0.0% recorded for T790M is left out.
  EXPECT_EQ(overview.cell(1, 6).text, "L858R: Positive 12.5%; T790M: Negative");
  EXPECT_EQ(overview.cell(1, 7).text, "Positive (40 reads)");
  EXPECT_EQ(overview.cell(2, 6).text, "ND *1");
  // The colour of the most telling call; germline DNA keeps the table's own colour.
  EXPECT_EQ(overview.cell(1, 6).colour, TextColour::red);
  EXPECT_EQ(overview.cell(0, 6).colour, TextColour::blue);
  EXPECT_EQ(overview.cell(2, 6).colour, TextColour::black);
  EXPECT_EQ(overview.cell(0, 5).colour, std::nullopt);
  EXPECT_EQ(overview.cell(0, 0).colour, std::nullopt);
}

TEST(RunOverview, SortsNumbersByValueAndTextsAlphabeticallyKeepingTiesInListOrder) {
  // `patients` holds the positions in the patient list expected from the top row down.
  struct Case {
    std::size_t column;
    bool ascending;
    std::vector<std::size_t> patients;
  };
  const std::vector<Case> cases = {
      {2, true, {0, 2, 1}},                         // patient numbers 1, 2, 10: not "1", "10", "2"
      {2, false, {1, 2, 0}}, {3, true, {1, 0, 2}},  // read pairs 200, 1000, 5000
      {4, false, {1, 0, 2}},                        // mapped 95.0%, 50.0%, 0.0%
      {0, true, {2, 0, 1}},                         // Bravo, Delta, Patient Alpha
      {7, true, {0, 2, 1}},                         // "Not Detected" twice, in list order, before "Positive"
      {7, false, {1, 0, 2}},                        // descending keeps the tie in list order too
  };
  for (const Case& c : cases) {
    // A fresh overview for each case, because the sort order would otherwise carry over to the
    // next.
    RunOverview overview;
    overview.setPatients(threePatients());
    overview.sortBy(c.column, c.ascending);
    std::vector<std::size_t> order;
    for (std::size_t row = 0; row < overview.rowCount(); ++row) order.push_back(overview.patientIndex(row));
    EXPECT_EQ(order, c.patients) << "column " << c.column << (c.ascending ? " ascending" : " descending");
  }
}

TEST(RunOverview, FiltersByAnyCellWhateverTheLetterCaseAndKeepsSortAndFilterOverNewPatients) {
  RunOverview overview;
  overview.setPatients(threePatients());
  // Only Alpha has a positive call; the others read "Negative", "Not Detected" or "ND *1". A
  // patient filtered out has no row, which rowOfPatient tells by giving nullopt.
  overview.setFilter("POSITIVE");
  ASSERT_EQ(overview.rowCount(), 1u);
  EXPECT_EQ(overview.patientIndex(0), 1u);
  EXPECT_EQ(overview.rowOfPatient(1), 0u);
  EXPECT_EQ(overview.rowOfPatient(0), std::nullopt);
  // Matches the IDs S-010 and S-002, so a filter finds text in the middle of the table's columns
  // too, not just in the calls.
  overview.setFilter("s-0");
  EXPECT_EQ(overview.rowCount(), 2u);

  // An empty filter lets every patient through again.
  overview.setFilter("");
  overview.sortBy(3, false);
  auto patients = threePatients();
  patients.push_back(RecordBuilder("4").totals(9000, 1, 8999).build());
  // The sort is not asked for again, yet the new patient at position 3 comes first with its 9000
  // read pairs, ahead of Bravo's 5000.
  overview.setPatients(patients);
  ASSERT_EQ(overview.rowCount(), 4u);
  EXPECT_EQ(overview.patientIndex(0), 3u);
  EXPECT_EQ(overview.cell(0, 6).text, "");  // no rows of a domain it lacks
  overview.sortBy(99, true);                // no such column: nothing changes
  EXPECT_EQ(overview.sortColumn(), 3u);
}

}  // namespace
}  // namespace tavlo
