/*
 * Checks catalogueRangeWarnings, which returns a line of text for a catalogue number that lies
 * outside the range the statistics accept. Two helpers build small catalogues in memory, so a test
 * states just the names, the type and the three numbers that matter. The first test puts values
 * inside, on and beyond the edges into a somatic domain and compares the complete list of
 * warnings. The second gives domains of other types equally unusable numbers and expects no
 * warning.
 */
#include "calling/CatalogueRanges.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "calling/Vocabulary.h"

namespace tavlo {
namespace {

// The three numbers are of one type and adjacent, so a swapped pair compiles; the order is
// background, false positive, false negative.
MutationPtr entry(std::string name, double background, double falsePositive, double falseNegative) {
  auto mutation = std::make_shared<Mutation>();
  mutation->name = std::move(name);
  mutation->referenceFrequencyOfTheMutantReads = background;
  mutation->allowableFalsePositiveRate = falsePositive;
  mutation->allowableFalseNegativeRate = falseNegative;
  return mutation;
}

MutDomainPtr domain(std::string name, std::string_view type, std::vector<MutationPtr> entries) {
  auto made = std::make_shared<MutDomain>();
  made->name = std::move(name);
  made->type = type;
  made->mutationMutAr = std::move(entries);
  return made;
}

TEST(CatalogueRanges, NamesEveryNumberTheSomaticCallsCannotUse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double background;
    double falsePositive;
    double falseNegative;
    std::vector<std::string> warnings;  // the fields named, in order
  };
  const std::string background = "background frequency ";
  const std::string falsePositive = "false-positive rate ";
  const std::string falseNegative = "false-negative rate ";
  // The background range includes 0 but not 1, while the two rates exclude both ends. NaN must be
  // named although comparisons with it are false, so a check written as "below or above" would
  // miss it. -0.0 equals 0 and is therefore refused as a rate, with its sign kept in the text.
  const std::vector<Case> cases = {
      {0.001, 0.01, 0.01, {}},
      {0.0, 1e-300, 0.999999, {}},  // the edges that still hold
      {1.0, 0.0, 1.0, {background + "1", falsePositive + "0", falseNegative + "1"}},
      {-0.5, -1.0, 2.0, {background + "-0.5", falsePositive + "-1", falseNegative + "2"}},
      {nan, nan, nan, {background + "nan", falsePositive + "nan", falseNegative + "nan"}},
      {0.9999, 0.05, -0.0, {falseNegative + "-0"}},
  };
  for (const Case& c : cases) {
    const MutDomainList catalogue = {
        domain("GeneA", vocabulary::kTypeSomaticDNA, {entry("GeneA_normal", nan, nan, nan),  // never called
                                                       entry("GeneA_mut1", c.background, c.falsePositive,
                                                             c.falseNegative)})};
    std::vector<std::string> expected;
    for (const std::string& field : c.warnings) {
      const bool isBackground = field.starts_with("background");
      // For a background of 1.0 the line reads "has the background frequency 1; the statistics
      // need a value from 0 up to below 1".
      expected.push_back("The catalogue entry GeneA_mut1 of domain GeneA has the " + field +
                         "; the statistics need a value " +
                         (isBackground ? "from 0 up to below 1" : "above 0 and below 1") + ".\n");
    }
    EXPECT_EQ(catalogueRangeWarnings(catalogue), expected) << c.background << " " << c.falsePositive;
  }
}

// GeneB shows that the type is matched exactly, letter case included.
TEST(CatalogueRanges, DomainsWithoutStatisticsAreNotChecked) {
  const MutDomainList catalogue = {
      domain("BIM", vocabulary::kTypeGermline, {entry("a", 2.0, 0.0, 0.0), entry("b", 2.0, 0.0, 0.0)}),
      domain("OAZ1", vocabulary::kTypeGermlineMRNA, {entry("OAZ1", 0.0, 0.0, 0.0)}),
      domain("FUSION", vocabulary::kTypeFusionRNA, {entry("internal control", 0.0, 0.0, 0.0), entry("f", 0, 0, 0)}),
      domain("GeneB", "somaticdna", {entry("n", 0.0, 0.0, 0.0), entry("m", 0.0, 0.0, 0.0)}),  // no such type
  };
  EXPECT_TRUE(catalogueRangeWarnings(catalogue).empty());
}

}  // namespace
}  // namespace tavlo
