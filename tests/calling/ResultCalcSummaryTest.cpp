/*
 * Checks how called domains become a patient's report rows. domainOf builds a domain whose entries
 * already hold counts and calls, summarize hands a list of them to a ResultCalc as patient "7",
 * and the tests read the row lists of the record. Domain type, entry order and some names decide
 * which row comes out. The patient number goes to the first DNA row, somatic or germline, and
 * separately to the first somatic RNA row. The fixture fills a preferences store of its own first,
 * because a control domain's detection limit depends on the stored copy number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScopedPreferences.h"
#include "calling/PreferenceTable.h"
#include "calling/ResultCalc.h"
#include "calling/Vocabulary.h"

namespace tavlo {
namespace {

namespace vocab = vocabulary;

// An entry with its read count and the call the calling left in it.
struct Called {
  std::string name;
  std::int64_t match = 0;
  std::string call{};
  std::string ratio{};
  std::string comment{};
};

// Keeps the order of the list, and the order counts: the summary passes over index 0 of a somatic
// DNA domain and takes the genotype of a germline one from it. Fields not set here keep the
// defaults of Mutation.
MutDomainPtr domainOf(std::string name, std::string_view type, const std::vector<Called>& entries) {
  auto domain = std::make_shared<MutDomain>();
  domain->name = std::move(name);
  domain->type = type;
  for (const Called& c : entries) {
    auto mutation = std::make_shared<Mutation>();
    mutation->name = c.name;
    mutation->match = c.match;
    mutation->posNegDetectedOrAlleleType = c.call;
    mutation->mutantCellRatio = c.ratio;
    mutation->comment = c.comment;
    domain->mutationMutAr.push_back(mutation);
  }
  return domain;
}

const std::string kPositive(vocab::kPositive);
const std::string kNegative(vocab::kNegative);
const std::string kTooFew(vocab::kTooFewInformativeReads);

class ResultCalcSummary : public ::testing::Test {
 protected:
  // If the defaults cannot be written, the failed ASSERT makes GoogleTest skip the test body, so
  // no test runs on missing settings.
  void SetUp() override {
    std::string message;
    ASSERT_TRUE(writeWindowLoadDefaults(m_store, message)) << message;
  }

  // Starts from an empty record, so the patient number is free again at each call. The rows come
  // from the argument: the test of replaced and appended lists leaves mutDomains empty and still
  // gets them.
  SummaryForEachPatient summarize(const MutDomainList& domains) {
    SummaryForEachPatient record;
    record.mutDomains = domains;
    calc().summarizeResultForPatient("7", domains, record);
    return record;
  }

  // The somatic RNA row of a control domain with c control reads and nothing positive.
  std::shared_ptr<ReportSomaticRNA> controlRow(std::int64_t controlReads) {
    // The control's call stays "Detected" even for 0 reads, so a diagnosis of a control not
    // working has to come from the count. The fusion entry is negative, which leaves the domain
    // with its one summary row.
    const auto record =
        summarize({domainOf("ALK", vocab::kTypeFusionRNA,
                            {{"ALK internal control", controlReads, "Detected"}, {"EML4-ALK", 0, kNegative}})});
    // A fatal assertion cannot stand in a function that returns a value. If the list is empty,
    // at(0) throws and the test fails, instead of reading past the end.
    EXPECT_EQ(record.somaticRNAResultMutAr.size(), 1u);
    return record.somaticRNAResultMutAr.at(0);
  }

  // Must stay declared before m_store: members are built in this order, and the store has to be
  // looked up after XDG_CONFIG_HOME points at the fresh folder.
  test::ScopedPreferences m_preferences;
  platform::PreferencesStore m_store = m_preferences.store();
  // Made anew for every call, with the settings as the store holds them then, as a job takes them.
  ResultCalc calc() { return ResultCalc(test::runSettingsOf(m_store).calls); }
};

// EGFR gives a row for each of its two positives and none for T790M. BIM gives one row with the
// call of its first entry, ALK two rows, and RET, without a positive, one row named after the
// domain. EGFR's first row takes the number for DNA, EML4-ALK v1 the one for RNA.
TEST_F(ResultCalcSummary, FirstDnaRowAndFirstSomaticRnaRowCarryThePatientNumber) {
  const auto egfr = domainOf("EGFR", vocab::kTypeSomaticDNA,
                             {{"EGFR normal"},
                              {"L858R", 80, kPositive, "8.0%", "0.0000000001"},
                              {"T790M", 1, kNegative},
                              {"G719S", 50, kPositive, "5.0%", ""}});
  const auto bim = domainOf("BIM", vocab::kTypeGermline, {{"BIM wt", 300, "wt/mut"}, {"BIM del", 200}});
  const auto oaz1 = domainOf("OAZ1", vocab::kTypeGermlineMRNA, {{"OAZ1", 250, "Detected"}});
  const auto alk =
      domainOf("ALK", vocab::kTypeFusionRNA,
               {{"EML4-ALK v1", 3, kPositive}, {"EML4-ALK v3", 0, kNegative}, {"EML4-ALK v2", 9, kPositive}});
  const auto ret = domainOf("RET", vocab::kTypeFusionRNA, {{"KIF5B-RET", 0, kNegative}});
  const auto record = summarize({egfr, bim, oaz1, alk, ret});

  ASSERT_EQ(record.somaticDNAResultMutAr.size(), 2u);
  const auto& first = *record.somaticDNAResultMutAr[0];
  EXPECT_EQ(first.mutDomain, egfr);
  EXPECT_EQ(first.patientNo, "7");
  EXPECT_EQ(first.areaSearched, "L858R");
  EXPECT_EQ(first.diagnosis, kPositive);
  EXPECT_EQ(first.mutantCellRatio, "8.0%");
  EXPECT_EQ(first.comment, "0.0000000001");
  const auto& second = *record.somaticDNAResultMutAr[1];
  EXPECT_EQ(second.patientNo, "");
  EXPECT_EQ(second.areaSearched, "G719S");
  EXPECT_EQ(second.mutantCellRatio, "5.0%");

  ASSERT_EQ(record.germlineDNAResultMutAr.size(), 1u);
  const auto& genotype = *record.germlineDNAResultMutAr[0];
  EXPECT_EQ(genotype.mutDomain, bim);
  EXPECT_EQ(genotype.patientNo, "");  // the somatic row before it took the number
  EXPECT_EQ(genotype.areaSearched, "BIM");
  EXPECT_EQ(genotype.allelicType, "wt/mut");

  ASSERT_EQ(record.germlineRNAResultMutAr.size(), 1u);
  const auto& quality = *record.germlineRNAResultMutAr[0];
  EXPECT_EQ(quality.mutDomain, oaz1);
  EXPECT_EQ(quality.patientNo, "");
  EXPECT_EQ(quality.gene, "OAZ1");
  EXPECT_EQ(quality.diagnosis, vocab::kRnaNotDegraded);
  EXPECT_EQ(quality.numberOfReads, "250");
  EXPECT_EQ(quality.comment, "");

  // The germline RNA row took no number: the first somatic RNA row has it.
  ASSERT_EQ(record.somaticRNAResultMutAr.size(), 3u);
  // v1 stands at index 0 and still gets a row: a fusion domain has no leading normal entry to pass
  // over, unlike a somatic DNA domain.
  const auto& v1 = *record.somaticRNAResultMutAr[0];
  EXPECT_EQ(v1.mutDomain, alk);
  EXPECT_EQ(v1.patientNo, "7");
  EXPECT_EQ(v1.gene, "EML4-ALK v1");
  EXPECT_EQ(v1.diagnosis, kPositive);
  EXPECT_EQ(v1.numberOfReads, "3");
  EXPECT_EQ(v1.comment, "");
  EXPECT_EQ(record.somaticRNAResultMutAr[1]->gene, "EML4-ALK v2");
  EXPECT_EQ(record.somaticRNAResultMutAr[1]->patientNo, "");
  EXPECT_EQ(record.somaticRNAResultMutAr[1]->numberOfReads, "9");
  const auto& notDetected = *record.somaticRNAResultMutAr[2];
  EXPECT_EQ(notDetected.mutDomain, ret);
  EXPECT_EQ(notDetected.patientNo, "");
  EXPECT_EQ(notDetected.gene, "RET");
  EXPECT_EQ(notDetected.diagnosis, vocab::kNotDetectedDiagnosis);
  EXPECT_EQ(notDetected.numberOfReads, "0");
  EXPECT_EQ(notDetected.comment, "");
}

TEST_F(ResultCalcSummary, GermlineDnaRowTakesTheNumberWhenFirst) {
  const auto record = summarize({domainOf("BIM", vocab::kTypeGermline, {{"wt", 300, "wt/wt"}, {"del", 0}}),
                                 domainOf("KRAS", vocab::kTypeSomaticDNA, {{"normal"}, {"G12D", 0, kNegative}})});
  EXPECT_EQ(record.germlineDNAResultMutAr.at(0)->patientNo, "7");
  EXPECT_EQ(record.somaticDNAResultMutAr.at(0)->patientNo, "");
}

// Without a positive, the calls from index 1 on are weighed. One call of too few reads outweighs a
// negative, as in the third case; an undetermined or empty call ends as negative, and so does a
// domain without entries.
TEST_F(ResultCalcSummary, SomaticDomainWithoutPositiveGivesOneRowNamedAfterIt) {
  struct Case {
    std::vector<Called> entries;
    std::string diagnosis;
  };
  const std::vector<Case> cases = {
      {{{"normal"}, {"G12D", 2, kNegative}, {"G13D", 0, kNegative}}, kNegative},
      {{{"normal"}, {"G12D", 2, kTooFew}, {"G13D", 0, kTooFew}}, kTooFew},
      {{{"normal"}, {"G12D", 2, kNegative}, {"G13D", 0, kTooFew}}, kTooFew},
      {{{"normal"}, {"G12D", 4, std::string(vocab::kNotDetermined)}}, kNegative},
      {{{"normal"}, {"G12D", 4, ""}}, kNegative},
      {{{"normal", 0, kTooFew}}, kNegative},  // a single entry: index 0 is not looked at
      {{}, kNegative},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases.data()));
    const auto kras = domainOf("KRAS", vocab::kTypeSomaticDNA, c.entries);
    const auto record = summarize({kras});
    ASSERT_EQ(record.somaticDNAResultMutAr.size(), 1u);
    const auto& row = *record.somaticDNAResultMutAr[0];
    EXPECT_EQ(row.mutDomain, kras);
    EXPECT_EQ(row.patientNo, "7");
    EXPECT_EQ(row.areaSearched, "KRAS");
    EXPECT_EQ(row.diagnosis, c.diagnosis);
    EXPECT_EQ(row.mutantCellRatio, "");
    EXPECT_EQ(row.comment, "");
  }
}

// The marker is known by its entry name: GAPDH of the same domain type gives no row, while OAZ1
// inside a fusion domain turns the row without positives into a quality row under the domain's
// name. 0 reads mean degraded; the 250 reads in the first test do not.
TEST_F(ResultCalcSummary, RnaQualityMarker) {
  const auto degraded = summarize({domainOf("OAZ1", vocab::kTypeGermlineMRNA, {{"OAZ1", 0, "NotDetected"}})});
  ASSERT_EQ(degraded.germlineRNAResultMutAr.size(), 1u);
  EXPECT_EQ(degraded.germlineRNAResultMutAr[0]->diagnosis, vocab::kRnaDegraded);
  EXPECT_EQ(degraded.germlineRNAResultMutAr[0]->numberOfReads, "0");

  const auto other = summarize({domainOf("GAPDH", vocab::kTypeGermlineMRNA, {{"GAPDH", 40, "Detected"}})});
  EXPECT_TRUE(other.germlineRNAResultMutAr.empty());

  // In a fusion domain without positives the marker gives its quality row as well.
  const auto fusion = summarize({domainOf("RNA quality", vocab::kTypeFusionRNA, {{"OAZ1", 12, kPositive}})});
  ASSERT_EQ(fusion.somaticRNAResultMutAr.size(), 1u);
  EXPECT_EQ(fusion.somaticRNAResultMutAr[0]->diagnosis, kPositive);
  const auto fusionNone = summarize({domainOf("RNA quality", vocab::kTypeFusionRNA, {{"OAZ1", 0, kNegative}})});
  ASSERT_EQ(fusionNone.somaticRNAResultMutAr.size(), 1u);
  EXPECT_EQ(fusionNone.somaticRNAResultMutAr[0]->gene, "RNA quality");
  EXPECT_EQ(fusionNone.somaticRNAResultMutAr[0]->diagnosis, vocab::kRnaDegraded);
  EXPECT_EQ(fusionNone.somaticRNAResultMutAr[0]->numberOfReads, "0");
  EXPECT_EQ(fusionNone.somaticRNAResultMutAr[0]->comment, "");
}

// The expected limits fit copies × (1 − 0.01^(1/reads)) with the fraction dropped, at 100000
// copies. For 100 reads 0.01^(1/100) is about 0.954993, which leaves 0.045007 and gives 4500. One
// read gives 0.99 × 100000 = 99000, and 1000 reads give 459.46, so 459.
TEST_F(ResultCalcSummary, ControlDomainGivesTheDetectionLimit) {
  struct Case {
    std::int64_t controlReads;
    const char* comment;
  };
  for (const Case& c : {Case{100, "<4500 copies"}, Case{1, "<99000 copies"}, Case{1000, "<459 copies"}}) {
    const auto row = controlRow(c.controlReads);
    EXPECT_EQ(row->patientNo, "7");
    EXPECT_EQ(row->gene, "ALK");
    EXPECT_EQ(row->diagnosis, kNegative);
    EXPECT_EQ(row->numberOfReads, std::to_string(c.controlReads));
    EXPECT_EQ(row->comment, c.comment);
  }
  // Zero control reads allow no limit. The count is then empty rather than "0", which a fusion
  // domain without a positive shows otherwise.
  const auto notWorking = controlRow(0);
  EXPECT_EQ(notWorking->diagnosis, vocab::kControlNotWorking);
  EXPECT_EQ(notWorking->numberOfReads, "");
  EXPECT_EQ(notWorking->comment, "");
}

// The copy number may be stored as text or as a whole number. The limit scales with it: 0.045007 ×
// 50000 is about 2250.4, shown as 2250, and × 200000 about 9001.5, shown as 9001.
TEST_F(ResultCalcSummary, DetectionLimitReadsTheCopyNumberEachTime) {
  m_store.setValue(preference::kCopyNumberOfInternalControl.key, std::string("50000"));
  EXPECT_EQ(controlRow(100)->comment, "<2250 copies");
  m_store.setValue(preference::kCopyNumberOfInternalControl.key, std::int64_t{200000});
  EXPECT_EQ(controlRow(100)->comment, "<9001 copies");
  m_store.removeValueForKey(preference::kCopyNumberOfInternalControl.key);  // nothing stored: the default
  EXPECT_EQ(controlRow(100)->comment, "<4500 copies");
}

// The calls start empty here, so calculateResult has to fill them before the summary reads them.
// This ties the two steps together: what the first writes for a control domain must be what the
// second understands.
TEST_F(ResultCalcSummary, CallingThenSummaryOfAControlDomain) {
  const auto alk = domainOf("ALK", vocab::kTypeFusionRNA, {{"ALK control", 100}, {"EML4-ALK", 0}});
  calc().calculateResult(*alk);
  const auto record = summarize({alk});
  ASSERT_EQ(record.somaticRNAResultMutAr.size(), 1u);
  EXPECT_EQ(record.somaticRNAResultMutAr[0]->comment, "<4500 copies");
}

// The record already holds rows, as after an earlier summary. Two old germline DNA rows give way
// to one new row, while the somatic lists grow from one to two, so summarizing twice into one
// record repeats the somatic rows. The number goes to the first row added by this call, here index
// 1, not to the first in the list.
TEST_F(ResultCalcSummary, GermlineListsAreReplacedAndSomaticListsAppended) {
  SummaryForEachPatient record;
  const auto earlierDomain = domainOf("earlier", vocab::kTypeSomaticDNA, {});
  record.germlineDNAResultMutAr = {std::make_shared<ReportGermlineDNA>(), std::make_shared<ReportGermlineDNA>()};
  record.germlineRNAResultMutAr = {std::make_shared<ReportGermlineRNA>()};
  record.somaticDNAResultMutAr = {std::make_shared<ReportSomaticDNA>()};
  record.somaticRNAResultMutAr = {std::make_shared<ReportSomaticRNA>()};
  const auto bim = domainOf("BIM", vocab::kTypeGermline, {{"wt", 300, "wt/wt"}, {"del", 0}});
  const auto oaz1 = domainOf("OAZ1", vocab::kTypeGermlineMRNA, {{"OAZ1", 0, "NotDetected"}});
  const auto kras = domainOf("KRAS", vocab::kTypeSomaticDNA, {{"normal"}, {"G12D", 0, kNegative}});
  const auto ret = domainOf("RET", vocab::kTypeFusionRNA, {{"KIF5B-RET", 0, kNegative}});
  calc().summarizeResultForPatient("7", {bim, oaz1, kras, ret}, record);

  ASSERT_EQ(record.germlineDNAResultMutAr.size(), 1u);
  EXPECT_EQ(record.germlineDNAResultMutAr[0]->mutDomain, bim);
  ASSERT_EQ(record.germlineRNAResultMutAr.size(), 1u);
  EXPECT_EQ(record.germlineRNAResultMutAr[0]->mutDomain, oaz1);
  ASSERT_EQ(record.somaticDNAResultMutAr.size(), 2u);
  EXPECT_EQ(record.somaticDNAResultMutAr[1]->mutDomain, kras);
  ASSERT_EQ(record.somaticRNAResultMutAr.size(), 2u);
  EXPECT_EQ(record.somaticRNAResultMutAr[1]->mutDomain, ret);
  EXPECT_EQ(record.somaticRNAResultMutAr[1]->patientNo, "7");
}

// The germline lists are replaced when there are domains to summarize; with none, even they stay
// as they were, down to the same row object.
TEST_F(ResultCalcSummary, EmptyListChangesNothing) {
  SummaryForEachPatient record;
  const auto kept = std::make_shared<ReportGermlineDNA>();
  record.germlineDNAResultMutAr = {kept};
  calc().summarizeResultForPatient("7", {}, record);
  ASSERT_EQ(record.germlineDNAResultMutAr.size(), 1u);
  EXPECT_EQ(record.germlineDNAResultMutAr[0], kept);
  EXPECT_TRUE(record.somaticDNAResultMutAr.empty());
  EXPECT_TRUE(record.somaticRNAResultMutAr.empty());
}

// BIM needs a second entry although its genotype comes from the first. ABCB1 has both entries but
// no rule for its name, and OAZ1 and ALK have no entries. The last type begins with a small
// letter, so it does not count as somatic DNA in spite of the positive entry.
TEST_F(ResultCalcSummary, DomainsWithoutTheirEntriesOrWithoutARuleGiveNoRow) {
  const auto record = summarize({
      domainOf("BIM", vocab::kTypeGermline, {{"wt", 300, "wt/wt"}}),
      domainOf("BIM", vocab::kTypeGermline, {}),
      domainOf("ABCB1", vocab::kTypeGermline, {{"wt", 300, "wt/wt"}, {"mut", 0}}),
      domainOf("OAZ1", vocab::kTypeGermlineMRNA, {}),
      domainOf("ALK", vocab::kTypeFusionRNA, {}),
      domainOf("EGFR", std::string("somaticDNA"), {{"normal"}, {"L858R", 80, kPositive}}),
  });
  EXPECT_TRUE(record.germlineDNAResultMutAr.empty());
  EXPECT_TRUE(record.germlineRNAResultMutAr.empty());
  EXPECT_TRUE(record.somaticDNAResultMutAr.empty());
  EXPECT_TRUE(record.somaticRNAResultMutAr.empty());
}

}  // namespace
}  // namespace tavlo
