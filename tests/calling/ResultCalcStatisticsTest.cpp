#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "calling/ResultCalc.h"

namespace tavlo {
namespace {

// The statistics use no setting.
const ResultCalc calc;

TEST(ResultCalcNormal, MatchesKnownValuesOfPhi) {
  EXPECT_EQ(calc.p_nor(0.0), 0.5);
  EXPECT_NEAR(calc.p_nor(1.0), 0.8413447460685, 1e-12);
  EXPECT_NEAR(calc.p_nor(-1.0), 0.1586552539315, 1e-12);
  EXPECT_NEAR(calc.p_nor(1.96), 0.9750021048518, 1e-12);
  EXPECT_NEAR(calc.p_nor(5.0), 0.99999971335, 1e-11);
  EXPECT_NEAR(calc.q_nor(1.0), 1.0 - 0.8413447460685, 1e-12);

  // The series agrees with the closed form wherever it settles.
  for (double x = -8.0; x <= 8.0; x += 0.125) {
    EXPECT_NEAR(calc.p_nor(x), 0.5 * std::erfc(-x / std::sqrt(2.0)), 2e-14) << x;
  }
}

TEST(ResultCalcNormal, FarTailsAreExactlyOneOrZero) {
  // From about |x| = 8.7 the series does not settle by its last divisor.
  EXPECT_EQ(calc.p_nor(9.0), 1.0);
  EXPECT_EQ(calc.p_nor(-9.0), 0.0);
  EXPECT_EQ(calc.p_nor(38.0), 1.0);
  EXPECT_EQ(calc.p_nor(-38.0), 0.0);
  // Where the density underflows to zero the sum would settle at 0.5 at once; it must not.
  EXPECT_EQ(calc.p_nor(39.0), 1.0);
  EXPECT_EQ(calc.p_nor(-39.0), 0.0);
  EXPECT_EQ(calc.p_nor(1e10), 1.0);
  EXPECT_EQ(calc.p_nor(-std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(calc.p_nor(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(ResultCalcBinomial, TermsAndSumsForTenReads) {
  EXPECT_NEAR(calc.binomialValueAt(0, 10, 0.1), 0.3486784401, 1e-12);
  EXPECT_NEAR(calc.binomialValueAt(3, 10, 0.1), 0.057395628, 1e-12);
  EXPECT_EQ(calc.binomialValueAt(11, 10, 0.1), 0.0);
  EXPECT_EQ(calc.binomialValueAt(-1, 10, 0.1), 0.0);
  EXPECT_NEAR(calc.cumBinomialToNumberOfReads(2, 10, 0.1), 0.9298091736, 1e-10);
  EXPECT_EQ(calc.cumBinomialToNumberOfReads(-1, 10, 0.1), 0.0);
  EXPECT_EQ(calc.cumBinomialToNumberOfReads(-5, 10, 0.1), 0.0);
  for (std::int64_t k : {0, 1, 5, 1000}) EXPECT_EQ(calc.cumBinomialToNumberOfReads(k, 500, 0.0), 1.0) << k;
}

TEST(ResultCalcBinomial, SumEndsAtTheFirstSmallTermBeyondTheMean) {
  // At n = 2000, p = 0.001 the terms fall below 1e-10 near k = 17 and the sum stops there, so
  // the sum stays a visible bit below 1 (the exact tail beyond 100 reads is about 1e-100).
  const double c100 = calc.cumBinomialToNumberOfReads(100, 2000, 0.001);
  EXPECT_GT(1.0 - c100, 1e-11);
  EXPECT_LT(1.0 - c100, 1.5e-10);
  EXPECT_EQ(calc.cumBinomialToNumberOfReads(2000, 2000, 0.001), c100);
  EXPECT_LT(calc.cumBinomialToNumberOfReads(10, 2000, 0.001), c100);
}

// A threshold search's arguments (reads, frequency, rate) and its answer.
struct ThresholdCase {
  std::int64_t n;
  double p;
  double r;
  double expected;
};

TEST(ResultCalcThresholds, FalseNegativeTable) {
  const std::vector<ThresholdCase> cases = {
      {500, 0.005, 0.01, -1},  // b(0) ≈ 0.0816 is above the rate already
      {1000, 0.005, 0.01, 0},  // mean exactly 5.0: binomial (the normal branch would give −1)
      {2000, 0.005, 0.01, 2},  // normal
      {10000, 0.005, 0.01, 33}, {5000, 0.005, 0.01, 13},
      {20, 0.5, 0.02, 4},  // variance exactly 5.0: binomial (the normal branch would give 5)
      {0, 0.005, 0.01, -1},
  };
  for (const ThresholdCase& c : cases) {
    EXPECT_EQ(calc.noMutantReadsAtFalseNegativeThresholdForTotalNoReads(c.n, c.p, c.r), c.expected) << c.n;
  }
}

TEST(ResultCalcThresholds, FalsePositiveTable) {
  const std::vector<ThresholdCase> cases = {
      {500, 0.001, 0.01, 3},                             // binomial: the first k with C(k) ≥ 0.99
      {500, 0.001, 0.001, 4}, {10000, 0.005, 0.01, 66},  // normal: the first k with Φ ≥ 0.99 is 67, the answer one less
      {2000, 0.001, 0.01, 6}, {5000, 0.001, 0.01, 11},   {500, 0.0, 0.01, 0},
      {10000, 0.0, 0.01, 0},  {100000000, 0.0, 0.01, 0},
  };
  for (const ThresholdCase& c : cases) {
    EXPECT_EQ(calc.noMutantReadsAtFalsePositiveThresholdForTotalNoReads(c.n, c.p, c.r), c.expected)
        << c.n << " " << c.p << " " << c.r;
  }
}

TEST(ResultCalcThresholds, BothSearchesKeepTheirAnswersWhereverTheyWalk) {
  // n, p, r, then the false-negative and the false-positive threshold, as the searches gave
  // them when every k summed the binomial afresh: normal and binomial branches, unreachable
  // rates, and frequencies so close to 1 that every binomial term underflows to zero.
  struct Case {
    std::int64_t n;
    double p;
    double r;
    double falseNegative;
    double falsePositive;
  };
  const std::vector<Case> cases = {
      {500, 0.001, 0.01, -1, 3},         {2000, 0.001, 0.01, -1, 6},     {5000, 0.001, 0.01, 0, 11},
      {10000, 0.005, 0.01, 33, 66},      {1000, 0.005, 0.01, 0, 11},     {20, 0.5, 0.02, 4, 15},
      {510, 0.0001, 0.05, -1, 0},        {100, 0.3, 0.01, 19, 40},       {40, 0.9, 0.05, 32, 39},
      {300000, 0.005, 0.01, 1410, 1589}, {100000, 2e-05, 0.01, -1, 6},   {1000, 0.001, 0, -1, 1001},
      {400, 0.99, 0.01, 400, 401},       {2000, 0.999, 0.01, 2000, 2001}, {3000, 0.9995, 0.2, 3000, 3001},
      {40000, 0.9999, 0.01, 40000, 40001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calc.noMutantReadsAtFalseNegativeThresholdForTotalNoReads(c.n, c.p, c.r), c.falseNegative)
        << c.n << " " << c.p << " " << c.r;
    EXPECT_EQ(calc.noMutantReadsAtFalsePositiveThresholdForTotalNoReads(c.n, c.p, c.r), c.falsePositive)
        << c.n << " " << c.p << " " << c.r;
  }
}

// (The smallest k with Φ((k − m)/s) ≥ r) − 1, from the closed form of Φ.
double normalFalseNegativeReference(std::int64_t n, double p, double r) {
  const double m = static_cast<double>(n) * p;
  const double s = std::sqrt((1.0 - p) * m);
  std::int64_t k = 0;
  while (0.5 * std::erfc(-(static_cast<double>(k) - m) / s / std::sqrt(2.0)) < r) ++k;
  return static_cast<double>(k - 1);
}

TEST(ResultCalcThresholds, FalseNegativeAtDeepCoverageStaysFarAboveZero) {
  // From about 296,564 reads at p = 0.005 the search starts where the density underflows.
  for (std::int64_t n : {200000, 296564, 300000, 1000000, 20000000}) {
    const double threshold = calc.noMutantReadsAtFalseNegativeThresholdForTotalNoReads(n, 0.005, 0.01);
    EXPECT_EQ(threshold, normalFalseNegativeReference(n, 0.005, 0.01)) << n;
    EXPECT_GT(threshold, 0.004 * static_cast<double>(n)) << n;
  }
}

TEST(ResultCalcThresholds, RatesThatCannotBeReachedEndTheSearch) {
  // False-negative searches answer n, false-positive ones n + 1, which no count reaches.
  EXPECT_EQ(calc.noMutantReadsAtFalseNegativeThresholdForTotalNoReads(100, 0.005, 1.5), 100);       // binomial
  EXPECT_EQ(calc.noMutantReadsAtFalseNegativeThresholdForTotalNoReads(10000, 0.005, 2.0), 10000);   // normal
  EXPECT_EQ(calc.noMutantReadsAtFalseNegativeThresholdForTotalNoReads(400, 0.99, 0.01), 400);       // terms all 0
  EXPECT_EQ(calc.noMutantReadsAtFalsePositiveThresholdForTotalNoReads(100, 0.001, -0.5), 101);      // binomial
  EXPECT_EQ(calc.noMutantReadsAtFalsePositiveThresholdForTotalNoReads(10000, 0.005, -0.5), 10001);  // normal
  EXPECT_EQ(calc.noMutantReadsAtFalsePositiveThresholdForTotalNoReads(400, 0.99, 0.01), 401);
  // A rate of 0 asks for a sum of 1, which the tail cut-off keeps out of reach.
  EXPECT_EQ(calc.noMutantReadsAtFalsePositiveThresholdForTotalNoReads(1000, 0.001, 0.0), 1001);
  // Deep coverage with such rates ends too, long before n steps.
  EXPECT_EQ(calc.noMutantReadsAtFalseNegativeThresholdForTotalNoReads(100000000, 0.005, 2.0), 100000000);
  EXPECT_EQ(calc.noMutantReadsAtFalsePositiveThresholdForTotalNoReads(100000000, 1e-9, -1.0), 100000001);
}

}  // namespace
}  // namespace tavlo
