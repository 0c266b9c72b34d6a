/*
 * Domains with chosen read counts are built in memory, passed to `ResultCalc`, and the three text
 * fields it writes into the entries are compared. The domain's type, and for germline DNA also its
 * name, decides which rule applies. The somatic tests first assert the two read thresholds and
 * then probe counts on and around them, so a failure shows whether the statistics or the decision
 * moved. Settings come from a preferences store that the fixture fills before each test, and a new
 * calculator is made for each call, so a changed setting counts from the next call on.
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
using platform::PreferenceValue;

MutationPtr entry(std::string name, std::int64_t match) {
  auto mutation = std::make_shared<Mutation>();
  mutation->name = std::move(name);
  mutation->match = match;
  return mutation;
}

// The entries are held by shared pointer, so a test that keeps a pointer to one sees the result
// written through the domain.
MutDomain domainOf(std::string name, std::string_view type, std::vector<MutationPtr> entries) {
  MutDomain domain;
  domain.name = std::move(name);
  domain.type = type;
  domain.mutationMutAr = std::move(entries);
  return domain;
}

// A default `Result`, with three empty texts, stands for an entry that got no call.
struct Result {
  std::string call;
  std::string ratio;
  std::string comment;
  bool operator==(const Result&) const = default;
};

// gtest finds this operator through the type's namespace and prints readable texts when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Result& r) {
  return out << "{" << r.call << ", " << r.ratio << ", " << r.comment << "}";
}

Result resultOf(const Mutation& mutation) {
  return {mutation.posNegDetectedOrAlleleType, mutation.mutantCellRatio, mutation.comment};
}

// A somatic DNA domain: the normal entry and one mutant entry with the background frequency
// 0.001 and both allowable rates 0.01. A previous call is set to show what is overwritten.
MutDomain somatic(std::int64_t normalReads, std::int64_t mutantReads, std::int64_t minimumReads = 0) {
  auto mutant = entry("EGFR L858R", mutantReads);
  mutant->referenceFrequencyOfTheMutantReads = 0.001;
  mutant->allowableFalsePositiveRate = 0.01;
  mutant->allowableFalseNegativeRate = 0.01;
  // The minimum matters only when neither threshold decides. With the default 0 no depth falls
  // below it, so an undecided entry keeps its previous texts.
  mutant->minimumRequiredNumberOfInformativeReads = minimumReads;
  mutant->posNegDetectedOrAlleleType = "previous";
  mutant->mutantCellRatio = "previous ratio";
  mutant->comment = "previous comment";
  MutDomain domain = domainOf("EGFR exon 21", vocab::kTypeSomaticDNA, {entry("EGFR normal", normalReads), mutant});
  // The normal reads go into both the entry and the domain's total, so the two counts agree.
  domain.totalNumberOfNormalReads = normalReads;
  return domain;
}

class ResultCalcCalling : public ::testing::Test {
 protected:
  // Runs before each test, so a setting changed by one test is back at its starting value for the
  // next. The two thresholds are stored as text, which the settings must be able to read as whole
  // numbers.
  void SetUp() override {
    m_preferences.store().setValue(preference::kND1Threshold.key, std::string("500"));
    m_preferences.store().setValue(preference::kND2Threshold.key, std::string("10"));
    m_preferences.store().setValue(preference::kCalculateFalsePositiveRate.key, true);
  }

  Result callSomatic(std::int64_t normalReads, std::int64_t mutantReads, std::int64_t minimumReads = 0) {
    MutDomain domain = somatic(normalReads, mutantReads, minimumReads);
    calc().calculateResult(domain);
    // Checked on every somatic call: the first entry only supplies the normal reads and must stay
    // without texts of its own.
    EXPECT_TRUE(resultOf(*domain.mutationMutAr[0]) == Result{}) << "the normal entry gets no call";
    return resultOf(*domain.mutationMutAr[1]);
  }

  test::ScopedPreferences m_preferences;
  // Initialised from the member above, so the order of the two declarations matters. Tests change
  // settings through `m_preferences` and expect `calc()` to notice, so this object has to see the
  // same stored values.
  platform::PreferencesStore m_store = m_preferences.store();
  // Made anew for every call, with the settings as the store holds them then, as a job takes them.
  ResultCalc calc() { return ResultCalc(test::runSettingsOf(m_store).calls); }
};

// Expected when an entry is left as it was. The texts must match those set in `somatic`, or an
// untouched entry would look changed.
const Result kPrevious{"previous", "previous ratio", "previous comment"};
const Result kNegative{std::string(vocab::kNegative), "", ""};

TEST_F(ResultCalcCalling, SomaticCallsAtTwoThousandInformativeReads) {
  // At 2000 reads up to 2 mutant reads are negative, 6 or more are positive, and 3 to 5 lie
  // between. At a frequency of 0.005 ten mutant reads are expected, and at the background of 0.001
  // two.
  ASSERT_EQ(calc().noMutantReadsAtFalseNegativeThresholdForTotalNoReads(2000, 0.005, 0.01), 2);
  ASSERT_EQ(calc().noMutantReadsAtFalsePositiveThresholdForTotalNoReads(2000, 0.001, 0.01), 6);
  // The ratio is twice the mutant share: 100 of 2000 reads is 5%, shown as 10.0%, and 6 of 2000
  // gives 0.6%. The chance of so many background reads is far smaller than ten decimals can show,
  // and the smallest such number is expected instead of zero.
  const Result positive100{std::string(vocab::kPositive), "10.0%", "0.0000000001"};
  EXPECT_EQ(callSomatic(1900, 100), positive100);
  EXPECT_EQ(callSomatic(1994, 6).ratio, "0.6%");
  EXPECT_EQ(callSomatic(1994, 6).call, vocab::kPositive);
  // Between the thresholds: too few reads for the entry's own minimum, or the call stays.
  EXPECT_EQ(callSomatic(1997, 3, 3000), (Result{std::string(vocab::kNotDetermined), "", ""}));
  // The depth of 2000 equals the minimum and so is not below it. With a minimum of 3000, just
  // before, the same counts give "not determined".
  EXPECT_EQ(callSomatic(1997, 3, 2000), kPrevious);
  EXPECT_EQ(callSomatic(1998, 2), kNegative);
  EXPECT_EQ(callSomatic(2000, 0), kNegative);

  // Without the false-positive calculation only the comment goes away. The call and the ratio stay
  // the same.
  m_preferences.store().setValue(preference::kCalculateFalsePositiveRate.key, false);
  EXPECT_EQ(callSomatic(1900, 100), (Result{std::string(vocab::kPositive), "10.0%", ""}));
}

TEST_F(ResultCalcCalling, NegativeWinsWhereTheThresholdsCross) {
  // At this depth the positive range starts at 11 while the negative range still reaches 13.
  // Counts 12 and 13 satisfy both, and negative takes precedence, so 14 is the first positive
  // count.
  ASSERT_EQ(calc().noMutantReadsAtFalseNegativeThresholdForTotalNoReads(5000, 0.005, 0.01), 13);
  ASSERT_EQ(calc().noMutantReadsAtFalsePositiveThresholdForTotalNoReads(5000, 0.001, 0.01), 11);
  EXPECT_EQ(callSomatic(4988, 12), kNegative);
  EXPECT_EQ(callSomatic(4987, 13), kNegative);
  EXPECT_EQ(callSomatic(4986, 14).call, vocab::kPositive);
}

TEST_F(ResultCalcCalling, NoPositiveWithoutAMutantRead) {
  // A background of 0.0001 with a false-positive rate of 0.05: at these depths FN is −1 and
  // FP is 0, so a count of 0 passes neither test and goes on to the entry's minimum.
  struct Case {
    std::int64_t normalReads;
    std::int64_t mutantReads;
    std::int64_t minimumReads;
    Result expected;
  };
  const Result notDetermined{std::string(vocab::kNotDetermined), "", ""};
  // At 500 reads the chance of at least one background read is 1 − 0.9999^500, about 0.049 and
  // just under the allowed 0.05, hence the threshold 0. At 0.005 the chance of seeing no mutant
  // read is about 0.08, above 0.01, so not even 0 is negative. The comment for one mutant read is
  // the chance of more than one background read: 1 − 0.951227 − 0.047566 ≈ 0.0012. Two mutant
  // reads are positive despite a minimum of 5000.
  const std::vector<Case> cases = {
      {500, 0, 0, kPrevious},         {500, 0, 501, notDetermined},
      {510, 0, 0, kPrevious},         {510, 0, 5000, notDetermined},
      {499, 1, 0, {std::string(vocab::kPositive), "0.4%", "0.0012068448"}},
      {498, 2, 5000, {std::string(vocab::kPositive), "0.8%", "0.0000199517"}},
  };
  for (const Case& c : cases) {
    MutDomain domain = somatic(c.normalReads, c.mutantReads, c.minimumReads);
    Mutation& mutant = *domain.mutationMutAr[1];
    // The background and the allowed rate differ from those of `somatic`, so the entry is adjusted
    // here and `callSomatic` cannot be used.
    mutant.referenceFrequencyOfTheMutantReads = 0.0001;
    mutant.allowableFalsePositiveRate = 0.05;
    const std::int64_t t = c.normalReads + c.mutantReads;
    ASSERT_EQ(calc().noMutantReadsAtFalseNegativeThresholdForTotalNoReads(t, 0.005, 0.01), -1) << t;
    ASSERT_EQ(calc().noMutantReadsAtFalsePositiveThresholdForTotalNoReads(t, 0.0001, 0.05), 0) << t;
    calc().calculateResult(domain);
    EXPECT_EQ(resultOf(mutant), c.expected) << c.normalReads << " + " << c.mutantReads;
  }
}

TEST_F(ResultCalcCalling, MutantCellRatioIsCappedAtOneHundredPercent) {
  // 600 of 1000 reads doubled would be 120%, which is cut to 100%. 500 of 1000 reaches 100%
  // without the cut, and 250 of 2000 gives 25%.
  EXPECT_EQ(callSomatic(400, 600).ratio, "100.0%");
  EXPECT_EQ(callSomatic(500, 500).ratio, "100.0%");
  EXPECT_EQ(callSomatic(1750, 250).ratio, "25.0%");
}

TEST_F(ResultCalcCalling, TooFewInformativeReadsForTheND1Threshold) {
  // Normal and mutant reads count together: 490 + 10 meets the threshold of 500, while 489 + 10
  // misses it by one. A miss replaces the call and also clears the old ratio and comment.
  EXPECT_NE(callSomatic(490, 10).call, vocab::kTooFewInformativeReads);
  EXPECT_EQ(callSomatic(489, 10), (Result{std::string(vocab::kTooFewInformativeReads), "", ""}));
  m_preferences.store().setValue(preference::kND1Threshold.key, std::string("250"));
  EXPECT_NE(callSomatic(240, 10).call, vocab::kTooFewInformativeReads);
  // A usable threshold stays in the store as the text it was, not rewritten as a number.
  EXPECT_EQ(m_preferences.store().valueForKey(preference::kND1Threshold.key), PreferenceValue(std::string("250")));
}

TEST_F(ResultCalcCalling, ThresholdsBelowOneAreRepairedInTheStoreOtherFormsGiveTheDefault) {
  const std::vector<PreferenceValue> belowOne = {std::string("0"), std::int64_t{-3}};
  for (const PreferenceValue& value : belowOne) {
    m_preferences.store().setValue(preference::kND1Threshold.key, value);
    EXPECT_EQ(callSomatic(90, 9).call, vocab::kTooFewInformativeReads);  // 99 reads: below 100
    // The call above has already replaced the stored value by 100, so it is set again to make the
    // second call start from the unusable one.
    m_preferences.store().setValue(preference::kND1Threshold.key, value);
    EXPECT_NE(callSomatic(90, 10).call, vocab::kTooFewInformativeReads);  // 100 reads
    EXPECT_EQ(m_preferences.store().valueForKey(preference::kND1Threshold.key), PreferenceValue(std::int64_t{100}));
  }
  // No whole number, or nothing at all: the default 500, and the store is left as it is.
  m_preferences.store().setValue(preference::kND1Threshold.key, std::string("abc"));
  EXPECT_EQ(callSomatic(480, 9).call, vocab::kTooFewInformativeReads);
  // Exactly 500 reads, the first depth that the default threshold accepts, against 489 just
  // before.
  EXPECT_NE(callSomatic(480, 20).call, vocab::kTooFewInformativeReads);
  EXPECT_EQ(m_preferences.store().valueForKey(preference::kND1Threshold.key), PreferenceValue(std::string("abc")));
  m_preferences.store().removeValueForKey(preference::kND1Threshold.key);
  EXPECT_EQ(callSomatic(480, 9).call, vocab::kTooFewInformativeReads);
  // Falling back to the default must not write it into the store, so a removed key stays absent.
  EXPECT_FALSE(m_preferences.store().valueForKey(preference::kND1Threshold.key).has_value());

  // Taken with the starting value 10. The "0" stored next is replaced by 10 as well, so the same
  // counts must give the same result.
  const Result withTen = callSomatic(1900, 100);
  m_preferences.store().setValue(preference::kND2Threshold.key, std::string("0"));
  EXPECT_EQ(callSomatic(1900, 100), withTen);
  EXPECT_EQ(m_preferences.store().valueForKey(preference::kND2Threshold.key), PreferenceValue(std::int64_t{10}));
}

// The background of 0.001 accounts for about 300 reads here, so 1000 also lies far above it. At
// 0.005 some 1500 would be expected, so the count falls in both ranges, and negative has to win at
// great depth too.
TEST_F(ResultCalcCalling, DeepCoverageKeepsAClearNegative) {
  // 1000 mutant reads among 300,000 (0.33%) lie far below what a truly mutant sample shows.
  EXPECT_EQ(callSomatic(299000, 1000), kNegative);
}

TEST_F(ResultCalcCalling, AnUnreachableFalsePositiveRateNeverCallsPositive) {
  // All 1000 reads are mutant, the strongest evidence there can be, yet an allowed rate of zero
  // admits no positive call. The minimum is 0, so the previous texts remain.
  MutDomain domain = somatic(0, 1000);
  domain.mutationMutAr[1]->allowableFalsePositiveRate = 0.0;
  calc().calculateResult(domain);
  EXPECT_EQ(resultOf(*domain.mutationMutAr[1]), kPrevious);
}

TEST_F(ResultCalcCalling, SomaticDomainWithOneEntryIsLeftAlone) {
  MutDomain domain = somatic(1000, 0);
  // Removes the mutant entry and leaves the normal one, so the somatic rule has nothing to call.
  // The text set next would reveal any write.
  domain.mutationMutAr.pop_back();
  domain.mutationMutAr[0]->posNegDetectedOrAlleleType = "previous";
  calc().calculateResult(domain);
  EXPECT_EQ(domain.mutationMutAr[0]->posNegDetectedOrAlleleType, "previous");
}

TEST_F(ResultCalcCalling, GenotypeOfBim) {
  struct Case {
    std::int64_t a;
    std::int64_t b;
    std::string_view call;
  };
  // At least one count must reach 100: 99 and 99 are not enough, although they add up to 198. The
  // limits differ by side. 50 second reads against 5000 (1%) make a heterozygous call and 49 do
  // not, while on the other side 10 against 100 (10%) still do and 10 against 101 do not.
  const std::vector<Case> cases = {
      {99, 99, vocab::kNotDetermined},        {100, 0, vocab::kWildTypeHomozygous}, {100, 1, vocab::kHeterozygous},
      {10, 100, vocab::kHeterozygous},        {10, 101, vocab::kMutantHomozygous},  {0, 100, vocab::kMutantHomozygous},
      {5000, 49, vocab::kWildTypeHomozygous}, {5000, 50, vocab::kHeterozygous},
  };
  for (const Case& c : cases) {
    auto second = entry("BIM deletion", c.b);
    second->posNegDetectedOrAlleleType = "untouched";
    auto first = entry("BIM wild type", c.a);
    // Leftover texts in the first entry, which receives the call, must be cleared. The second
    // entry only supplies its count and keeps its text.
    first->mutantCellRatio = "x";
    first->comment = "y";
    MutDomain domain = domainOf("BIM", vocab::kTypeGermline, {first, second});
    calc().calculateResult(domain);
    EXPECT_EQ(resultOf(*first), (Result{std::string(c.call), "", ""})) << c.a << "/" << c.b;
    EXPECT_EQ(second->posNegDetectedOrAlleleType, "untouched");
  }
}

TEST_F(ResultCalcCalling, DomainsWithoutARuleOrWithoutTheirEntriesGetNoCall) {
  // The list covers a germline name without a rule, and domains that lack the entries their rule
  // would read. For the empty ones the check is that the calculation returns without reaching for
  // an entry.
  std::vector<MutDomain> domains;
  domains.push_back(domainOf("ABCB1", vocab::kTypeGermline, {entry("a", 500), entry("b", 0)}));
  domains.push_back(domainOf("BIM", std::string("germline"), {entry("a", 500), entry("b", 0)}));  // case counts
  domains.push_back(domainOf("BIM", vocab::kTypeGermline, {entry("a", 500)}));
  domains.push_back(domainOf("BIM", vocab::kTypeGermline, {}));
  domains.push_back(domainOf("OAZ1", vocab::kTypeGermlineMRNA, {}));
  domains.push_back(domainOf("ALK", vocab::kTypeFusionRNA, {}));
  for (MutDomain& domain : domains) {
    calc().calculateResult(domain);
    for (const MutationPtr& e : domain.mutationMutAr) EXPECT_EQ(resultOf(*e), Result{}) << domain.name;
  }
}

TEST_F(ResultCalcCalling, GermlineTranscriptIsDetectedByAnyRead) {
  // Has more reads than the first entry, but this rule calls the first entry alone.
  auto other = entry("other", 7);
  MutDomain seen = domainOf("OAZ1", vocab::kTypeGermlineMRNA, {entry("OAZ1", 5), other});
  seen.mutationMutAr[0]->comment = "old";
  calc().calculateResult(seen);
  EXPECT_EQ(resultOf(*seen.mutationMutAr[0]), (Result{std::string(vocab::kDetected), "", ""}));
  EXPECT_EQ(resultOf(*other), Result{});

  MutDomain unseen = domainOf("OAZ1", vocab::kTypeGermlineMRNA, {entry("OAZ1", 0)});
  calc().calculateResult(unseen);
  EXPECT_EQ(unseen.mutationMutAr[0]->posNegDetectedOrAlleleType, vocab::kNotDetectedCall);
}

TEST_F(ResultCalcCalling, FusionDomainWithInternalControl) {
  // The control is recognised by the word "control" in its name. It is called detected or not
  // detected, the fusions positive or negative. The comment goes to the last entry, and only if
  // the control was detected and no fusion was found.
  MutDomain domain = domainOf("ALK", vocab::kTypeFusionRNA,
                              {entry("ALK internal control", 5), entry("EML4-ALK v1", 0), entry("EML4-ALK v2", 0)});
  calc().calculateResult(domain);
  EXPECT_EQ(resultOf(*domain.mutationMutAr[0]), (Result{std::string(vocab::kDetected), "", ""}));
  EXPECT_EQ(resultOf(*domain.mutationMutAr[1]), (Result{std::string(vocab::kNegative), "", ""}));
  EXPECT_EQ(resultOf(*domain.mutationMutAr[2]),
            (Result{std::string(vocab::kNegative), "", std::string(vocab::kCopiesComment)}));

  // The same domain is calculated again on purpose, so the comment left by the first run has to be
  // removed once a fusion turns positive.
  domain.mutationMutAr[1]->match = 3;
  calc().calculateResult(domain);
  EXPECT_EQ(domain.mutationMutAr[1]->posNegDetectedOrAlleleType, vocab::kPositive);
  EXPECT_EQ(domain.mutationMutAr[2]->comment, "");

  domain.mutationMutAr[1]->match = 0;
  // With no control reads a missing fusion proves nothing, so the comment must stay away even
  // though every fusion is negative.
  domain.mutationMutAr[0]->match = 0;
  calc().calculateResult(domain);
  EXPECT_EQ(domain.mutationMutAr[0]->posNegDetectedOrAlleleType, vocab::kNotDetectedCall);
  EXPECT_EQ(domain.mutationMutAr[2]->comment, "");

  // Here the control is also the last entry, so it carries the comment itself.
  MutDomain controlOnly = domainOf("ROS1", vocab::kTypeFusionRNA, {entry("ROS1 control", 2)});
  calc().calculateResult(controlOnly);
  EXPECT_EQ(resultOf(*controlOnly.mutationMutAr[0]),
            (Result{std::string(vocab::kDetected), "", std::string(vocab::kCopiesComment)}));
}

TEST_F(ResultCalcCalling, FusionDomainWithoutControlCallsEveryEntry) {
  MutDomain domain = domainOf("RET", vocab::kTypeFusionRNA, {entry("KIF5B-RET", 4), entry("CCDC6-RET", 0)});
  // Without a control the rule writes the call but does not touch the comment, so this text
  // survives, unlike in a domain with a control.
  domain.mutationMutAr[1]->comment = "kept";
  calc().calculateResult(domain);
  EXPECT_EQ(resultOf(*domain.mutationMutAr[0]), (Result{std::string(vocab::kPositive), "", ""}));
  EXPECT_EQ(resultOf(*domain.mutationMutAr[1]), (Result{std::string(vocab::kNegative), "", "kept"}));

  // "Control" with a capital letter is no internal control.
  MutDomain capital = domainOf("NTRK", vocab::kTypeFusionRNA, {entry("Control", 0), entry("ETV6-NTRK3", 0)});
  // Were the first entry taken for a control, its 0 reads would give "not detected". The negative
  // call shows that it is treated as a fusion.
  calc().calculateResult(capital);
  EXPECT_EQ(capital.mutationMutAr[0]->posNegDetectedOrAlleleType, vocab::kNegative);
}

}  // namespace
}  // namespace tavlo
