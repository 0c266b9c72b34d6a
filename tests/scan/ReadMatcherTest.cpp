#include "scan/ReadMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScanFixtures.h"

using namespace tavlo;
using tavlo::test::domain;
using tavlo::test::entry;

namespace {

// A 20-base core at position 5 of a 30-base read.
const std::string kCore = "CCTTGGAGCAGGTGGCGTAG";
const std::string kRead = "TTTTT" + kCore + "AAAAA";

std::string qualityWith(std::size_t length, std::size_t position, char value) {
  std::string quality(length, 'I');
  quality[position] = value;
  return quality;
}

}  // namespace

TEST(FindCoreSeq, ChecksTheQualityOfExactlyTheStretchFound) {
  struct Case {
    std::size_t position;
    char quality;
    bool found;
  };
  const std::vector<Case> cases = {
      {24, '?', false},                        // the last base of the core, code 63
      {25, '?', true},                         // just after the core
      {4, '?', true},                          // just before it
      {5, '?', false},                         // its first base
      {5, '@', true},                          // code 64 is the threshold itself
      {14, static_cast<char>(0x80), false},    // 128 and above count as below
      {14, static_cast<char>(0xFF), false},
      {14, '~', true},
  };
  // The ambiguity-aware search applies the same quality rule; R stands for the G at 15.
  std::string wildCore = kCore;
  wildCore[10] = 'R';
  for (const Case& c : cases) {
    const std::string quality = qualityWith(kRead.size(), c.position, c.quality);
    EXPECT_EQ(findCoreSeq(kRead, kCore, quality), c.found) << "quality " << int(c.quality) << " at " << c.position;
    EXPECT_EQ(findCoreSeqWithWildCard(kRead, wildCore, quality), c.found) << "wildcard, at " << c.position;
  }
}

TEST(FindCoreSeq, TriesTheFirstOccurrenceOnly) {
  const std::string read = "ACGTACGTAAAAACGTACGT";
  std::string quality(read.size(), 'I');
  quality[2] = '#';  // under the first ACGTACGT only
  EXPECT_FALSE(findCoreSeq(read, "ACGTACGT", quality));
  EXPECT_FALSE(findCoreSeqWithWildCard(read, "ACGTRCGT", quality));
  EXPECT_TRUE(findCoreSeq(read, "AAAAA", quality));

  std::string laterLow(read.size(), 'I');
  laterLow[15] = '#';  // under the second one only
  EXPECT_TRUE(findCoreSeq(read, "ACGTACGT", laterLow));
}

TEST(FindCoreSeq, EmptyCoreIsAlwaysFoundAndALongerOneNever) {
  EXPECT_TRUE(findCoreSeq("", "", ""));
  EXPECT_TRUE(findCoreSeq("ACGT", "", "####"));
  EXPECT_TRUE(findCoreSeqWithWildCard("ACGT", "", "####"));
  EXPECT_FALSE(findCoreSeq("ACG", "ACGT", "IIII"));
  EXPECT_FALSE(findCoreSeqWithWildCard("ACG", "ACGN", "IIII"));
}

TEST(FindCoreSeq, PositionsWithoutAQualityCharacterCountAsBelow) {
  const std::string read = "AAAACCCCGG";
  EXPECT_FALSE(findCoreSeq(read, "CCCCGG", "IIIIIIIII"));  // one character short
  EXPECT_TRUE(findCoreSeq(read, "CCCCGG", "IIIIIIIIII"));
  EXPECT_TRUE(findCoreSeq(read, "AAAA", "IIII"));          // the short line still covers the core
  EXPECT_FALSE(findCoreSeq(read, "AAAA", ""));
  EXPECT_FALSE(findCoreSeqWithWildCard(read, "CCCCRG", "IIIIIIIII"));
}

TEST(FindCoreSeq, ComparesByteForByte) {
  EXPECT_FALSE(findCoreSeq("TTACGTTT", "acgt", "IIIIIIII"));
  EXPECT_TRUE(findCoreSeq("TTacgtTT", "acgt", "IIIIIIII"));
  EXPECT_FALSE(findCoreSeq("TTACGTTT", "ACRT", "IIIIIIII"));  // no ambiguity rule here
}

TEST(FindCoreSeqWithWildCard, AmbiguityCodesStandForTheirBasesAndNOnlyForN) {
  const std::string q = "IIIIII";
  EXPECT_TRUE(findCoreSeqWithWildCard("TACATT", "ACRT", q));
  EXPECT_TRUE(findCoreSeqWithWildCard("TACGTT", "ACRT", q));
  EXPECT_FALSE(findCoreSeqWithWildCard("TACCTT", "ACRT", q));
  EXPECT_FALSE(findCoreSeqWithWildCard("TACNTT", "ACRT", q));  // a read N fits no code
  EXPECT_FALSE(findCoreSeqWithWildCard("TACATT", "ACNT", q));  // a core N fits no base
  EXPECT_TRUE(findCoreSeqWithWildCard("TACNTT", "ACNT", q));
  EXPECT_TRUE(findCoreSeqWithWildCard("TACRTT", "ACGT", q));   // the code may stand in the read
  EXPECT_FALSE(findCoreSeqWithWildCard("TACRTT", "ACYT", q));  // two codes never fit each other
}

TEST(ReverseComplementSeq, ReversesComplementsIgnoringCaseAndMakesEverythingElseN) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"acgNR", "NNCGT"}, {"AACG", "CGTT"}, {"aAcCgGtT", "AACCGGTT"}, {"", ""}, {"-.*\x80", "NNNN"}};
  for (const auto& [text, expected] : cases) {
    std::string seq = text;
    reverseComplementSeq(seq);
    EXPECT_EQ(seq, expected) << text;
  }
  std::string quality = "ABC#";
  reverseQual(quality);
  EXPECT_EQ(quality, "#CBA");
}

// Every byte value at every position of texts long enough for the 16-byte blocks taken from
// both ends, and for the bytes left in the middle.
TEST(ReverseComplementSeq, AgreesWithTheByteRuleForEveryByteAtEveryLength) {
  const auto complement = [](char c) {
    switch (c) {
      case 'A': case 'a': return 'T';
      case 'C': case 'c': return 'G';
      case 'G': case 'g': return 'C';
      case 'T': case 't': return 'A';
      default: return 'N';
    }
  };
  for (std::size_t length = 0; length <= 300; ++length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i * 7 + length) % 256);
    std::string expectedSeq(text.rbegin(), text.rend());
    for (char& c : expectedSeq) c = complement(c);
    std::string seq = text;
    reverseComplementSeq(seq);
    EXPECT_EQ(seq, expectedSeq) << "length " << length;
    std::string quality = text;
    reverseQual(quality);
    EXPECT_EQ(quality, std::string(text.rbegin(), text.rend())) << "length " << length;
  }
}

// The catalogue rules, for both ways of searching.
class ReadMatcherRules : public ::testing::TestWithParam<ReadMatcher::Search> {
 protected:
  struct Counts {
    std::vector<std::int64_t> matches;
    std::vector<std::int64_t> qualityFailures;
  };
  // Counts of one pair (read 2 given in read-1 orientation) with the given qualities, flat
  // catalogue order.
  Counts countPairWithQualities(const MutDomainList& catalogue, const std::string& r1, const std::string& q1,
                                const std::string& r2, const std::string& q2, bool* matched = nullptr) {
    const ReadMatcher matcher(catalogue, GetParam());
    ReadMatcher::Scratch scratch(matcher);
    Counts counts{std::vector<std::int64_t>(matcher.entryCount(), 0), std::vector<std::int64_t>(matcher.entryCount(), 0)};
    const bool any = matcher.matchPair({r1, q1, r2, q2}, {counts.matches, counts.qualityFailures}, scratch);
    if (matched) *matched = any;
    return counts;
  }
  // The match counts of one pair of good qualities; it fails no quality rule.
  std::vector<std::int64_t> countPair(const MutDomainList& catalogue, const std::string& r1, const std::string& r2,
                                      bool* matched = nullptr) {
    const Counts counts =
        countPairWithQualities(catalogue, r1, std::string(r1.size(), 'I'), r2, std::string(r2.size(), 'I'), matched);
    EXPECT_EQ(counts.qualityFailures, std::vector<std::int64_t>(counts.matches.size(), 0));
    return counts.matches;
  }
};

const std::string kNormal = "GGAGCAGGTGGCGTAG";
const std::string kMutant = "GGAGCAGATGGCGTAG";
const std::string kFiller = "TTTTTTTTTTTTTTTTTTTT";

TEST_P(ReadMatcherRules, StrandsNameTheReadsThatMustCarryTheCore) {
  struct Case {
    std::string strands;
    bool inRead1;
    bool inRead2;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"R1R2", true, true, true},  {"R1R2", true, false, false}, {"R1R2", false, true, false},
      {"R1", true, false, true},   {"R1", false, true, false},   {"R2", false, true, true},
      {"R2", true, false, false},  {"", true, true, false},      {"r1", true, true, false},
      {"R1 ", true, true, false},  {"R2R1", true, true, false},
  };
  for (const Case& c : cases) {
    const MutDomainList catalogue = {domain("D", {entry("e", kNormal, c.strands)})};
    bool matched = false;
    const auto counts = countPair(catalogue, c.inRead1 ? "AA" + kNormal : kFiller, c.inRead2 ? kNormal + "CC" : kFiller,
                                  &matched);
    EXPECT_EQ(counts[0], c.fits ? 1 : 0) << "'" << c.strands << "' " << c.inRead1 << c.inRead2;
    EXPECT_EQ(matched, c.fits);
  }
}

TEST_P(ReadMatcherRules, FirstFittingEntryOfADomainWins) {
  // Both cores in both reads: counted as normal only.
  const MutDomainList both = {domain("D", {entry("normal", kNormal), entry("mutant", kMutant)})};
  EXPECT_EQ(countPair(both, kNormal + kMutant, kMutant + kNormal), (std::vector<std::int64_t>{1, 0}));

  // Normal in read 1, mutant in read 2, both needing both reads: neither fits.
  EXPECT_EQ(countPair(both, kNormal, kMutant), (std::vector<std::int64_t>{0, 0}));

  // With "R1" for the normal and "R2" for the mutant, the pair is normal.
  const MutDomainList split = {domain("D", {entry("normal", kNormal, "R1"), entry("mutant", kMutant, "R2")})};
  EXPECT_EQ(countPair(split, kNormal, kMutant), (std::vector<std::int64_t>{1, 0}));

  // A later entry counts when the earlier ones do not fit.
  EXPECT_EQ(countPair(both, kMutant, kMutant), (std::vector<std::int64_t>{0, 1}));
}

TEST_P(ReadMatcherRules, ADomainThatStopsTheSearchKeepsLaterDomainsFromCounting) {
  const std::string other = "ACGTTGCAACGTTGCA";
  const auto catalogue = [&](bool stop) {
    return MutDomainList{domain("A", {entry("a0", "CCCCCCCCCCCC"), entry("a1", kNormal)}, stop),
                         domain("B", {entry("b0", other, "R1")})};
  };
  const std::string r1 = kNormal + other;
  EXPECT_EQ(countPair(catalogue(true), r1, kNormal), (std::vector<std::int64_t>{0, 1, 0}));
  EXPECT_EQ(countPair(catalogue(false), r1, kNormal), (std::vector<std::int64_t>{0, 1, 1}));
  // A stopping domain that did not count the pair stops nothing.
  EXPECT_EQ(countPair(catalogue(true), other, kFiller), (std::vector<std::int64_t>{0, 0, 1}));
}

TEST_P(ReadMatcherRules, APairCarryingACoreUnderTheQualityThresholdCountsAsTheEntrysQualityFailure) {
  const std::string good(20, 'I');
  std::string low = good;
  low[10] = '#';  // under the core of reads that hold it at their start
  const std::string core = kNormal + "AAAA";
  struct Case {
    std::string label;
    MutDomainList catalogue;
    std::string q1, q2;
    std::string r2;
    std::vector<std::int64_t> matches, qualityFailures;
  };
  const auto entries = [&](const std::string& strands) {
    return MutDomainList{domain("D", {entry("normal", kNormal, strands), entry("later", "AAAA", "R1")})};
  };
  const std::vector<Case> cases = {
      {"both reads carry it, read 1 low", entries("R1R2"), low, good, core, {0, 1}, {1, 0}},
      {"both reads carry it, read 2 low", entries("R1R2"), good, low, core, {0, 1}, {1, 0}},
      {"read 1 low, read 2 without the core", entries("R1R2"), low, good, kFiller, {0, 1}, {0, 0}},
      {"read 1 only, low", entries("R1"), low, good, kFiller, {0, 1}, {1, 0}},
      {"read 2 only, its read 1 low", entries("R2"), low, good, core, {1, 0}, {0, 0}},
      {"never searched", entries("R3"), low, low, core, {0, 1}, {0, 0}},
      {"an entry after the fitting one is not reached",
       MutDomainList{domain("D", {entry("later", "AAAA", "R1"), entry("normal", kNormal, "R1")})}, low, good, core,
       {1, 0}, {0, 0}},
      {"a stopping domain that counted keeps the next from being reached",
       MutDomainList{domain("S", {entry("tail", "AAAA", "R1")}, true), domain("D", {entry("normal", kNormal, "R1")})},
       low, good, core, {1, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    const Counts counts = countPairWithQualities(c.catalogue, core, c.q1, c.r2, c.q2);
    EXPECT_EQ(counts.matches, c.matches) << c.label;
    EXPECT_EQ(counts.qualityFailures, c.qualityFailures) << c.label;
  }
}

// A read is judged by the first occurrence of the core alone, at any start and however later ones
// overlap it: one under a low base fails the pair though a later one is good. The repeat's
// occurrences overlap, and it occurs at several offsets from one position.
TEST_P(ReadMatcherRules, OnlyTheFirstOccurrenceInAReadIsJudged) {
  std::string repeat;
  for (int i = 0; i < 12; ++i) repeat += "ACG";
  const std::vector<std::pair<std::string, std::string>> coresAndReads = {
      {kNormal + "ACGTTGCA", kNormal + "ACGTTGCA" + "C" + kNormal + "ACGTTGCA"}, {repeat.substr(0, 24), repeat}};
  for (const auto& [core, carrier] : coresAndReads)
    for (const std::string strands : {"R1R2", "R1", "R2"})
      for (std::size_t start = 0; start < 8; ++start) {
        const std::string read = std::string(start, 'T') + carrier;
        const std::string good(read.size(), 'I');
        std::string low = good;
        low[start] = '#';
        const bool lowInRead1 = strands == "R1";
        const Counts counts = countPairWithQualities({domain("D", {entry("e", core, strands)})}, read,
                                                     lowInRead1 ? low : good, read, lowInRead1 ? good : low);
        EXPECT_EQ(counts.matches, std::vector<std::int64_t>{0}) << core << " " << strands << " from " << start;
        EXPECT_EQ(counts.qualityFailures, std::vector<std::int64_t>{1}) << core << " " << strands << " from " << start;
      }
}

// A normal and its mutant alike in all but base 30: the pass looks for them by windows deep in the
// core, which must find each at any start, whole only, and judge its first occurrence.
TEST_P(ReadMatcherRules, CoresAlikeInPartAreTold) {
  const std::string normal = "GCTAAAGACAATTACATAACATACACGTCAGCACGAAACT";
  std::string mutant = normal;
  mutant[30] = 'A';
  const MutDomainList catalogue = {domain("D", {entry("normal", normal, "R1"), entry("mutant", mutant, "R1")})};
  struct Case {
    std::string label;
    std::string carrier;
    std::size_t lowAt;  // past the read: none
    std::vector<std::int64_t> matches, qualityFailures;
  };
  const std::vector<Case> cases = {
      {"normal", normal, 99, {1, 0}, {0, 0}},
      {"mutant", mutant, 99, {0, 1}, {0, 0}},
      {"normal cut at its start", normal.substr(1), 99, {0, 0}, {0, 0}},
      {"mutant cut at its end", mutant.substr(0, 39), 99, {0, 0}, {0, 0}},
      {"the first of two mutants low", mutant + "C" + mutant, 0, {0, 0}, {0, 1}},
      {"the second of two mutants low", mutant + "C" + mutant, 41, {0, 1}, {0, 0}},
      {"a low normal before a mutant", normal + "C" + mutant, 0, {0, 1}, {1, 0}},
  };
  for (const Case& c : cases)
    for (std::size_t start = 0; start < 8; ++start) {
      const std::string read = std::string(start, 'T') + c.carrier;
      std::string quality(read.size(), 'I');
      if (start + c.lowAt < read.size()) quality[start + c.lowAt] = '#';
      const Counts counts = countPairWithQualities(catalogue, read, quality, kFiller, std::string(kFiller.size(), 'I'));
      EXPECT_EQ(counts.matches, c.matches) << c.label << " from " << start;
      EXPECT_EQ(counts.qualityFailures, c.qualityFailures) << c.label << " from " << start;
    }
}

TEST_P(ReadMatcherRules, EmptyCoreFitsEveryPairItsStrandsName) {
  const MutDomainList catalogue = {domain("D", {entry("empty", "", "R1R2")}), domain("E", {entry("never", "", "R3")})};
  EXPECT_EQ(countPair(catalogue, "ACGT", "T"), (std::vector<std::int64_t>{1, 0}));
}

TEST_P(ReadMatcherRules, LowerCaseCoreFitsNoRead2) {
  const std::string lower = "ggagcaggtggcgtag";
  const MutDomainList catalogue = {domain("D", {entry("lower1", lower, "R1"), entry("lower2", lower, "R2")})};
  std::string read2 = "ctacgccacctgctcc";  // the lower-case core as read 2 holds it
  reverseComplementSeq(read2);             // what the reader hands over: upper case
  EXPECT_EQ(countPair(catalogue, kFiller, read2), (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(countPair(catalogue, "aa" + lower, read2), (std::vector<std::int64_t>{1, 0}));  // read 1 is as read
}

TEST_P(ReadMatcherRules, EntriesSharingACoreAreSearchedAlike) {
  const MutDomainList catalogue = {domain("A", {entry("a", kNormal, "R1")}), domain("B", {entry("b", kNormal, "R2")}),
                                   domain("C", {entry("c", kNormal, "R1R2")})};
  EXPECT_EQ(countPair(catalogue, kNormal, kFiller), (std::vector<std::int64_t>{1, 0, 0}));
  EXPECT_EQ(countPair(catalogue, kFiller, kNormal), (std::vector<std::int64_t>{0, 1, 0}));
  EXPECT_EQ(countPair(catalogue, kNormal, kNormal), (std::vector<std::int64_t>{1, 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(BothSearches, ReadMatcherRules,
                         ::testing::Values(ReadMatcher::Search::indexed, ReadMatcher::Search::reference),
                         [](const auto& info) {
                           return info.param == ReadMatcher::Search::indexed ? "indexed" : "reference";
                         });

// A job's scans share one matcher only while it counts as one made for the patient's catalogue
// would: what is never tried may differ, nothing else.
TEST(ReadMatcher, SearchesLikeACatalogueOfTheSameDomainsStopMarksStrandsAndCores) {
  struct Variant {
    std::string core = kNormal;
    std::string strands = "R1R2";
    bool wildCard = false;
    bool stops = false;
    std::string neverTriedCore = "ACGT";
    bool lastEntryInItsOwnDomain = false;
  };
  const auto catalogue = [](const Variant& v) {
    MutationPtr tried = entry("e", v.core, v.strands);
    tried->coreSeqContainsWildCard = v.wildCard;
    MutDomainList domains = {domain("A", {tried, entry("never", v.neverTriedCore, "R3")}, v.stops)};
    if (v.lastEntryInItsOwnDomain) domains.push_back(domain("B", {}));
    domains.back()->mutationMutAr.push_back(entry("b", kMutant, "R2"));
    return domains;
  };
  const ReadMatcher matcher(catalogue({}));
  const std::vector<std::pair<std::string, Variant>> cases = {
      {"another core", {.core = kMutant}},
      {"other strands", {.strands = "R1"}},
      {"compared with codes", {.wildCard = true}},
      {"a domain that stops the search", {.stops = true}},
      {"an entry in a domain of its own", {.lastEntryInItsOwnDomain = true}},
  };
  EXPECT_TRUE(matcher.searchesLike(catalogue({})));
  EXPECT_TRUE(matcher.searchesLike(catalogue({.neverTriedCore = "TTTT"})));
  for (const auto& [label, variant] : cases) EXPECT_FALSE(matcher.searchesLike(catalogue(variant))) << label;
  EXPECT_FALSE(matcher.searchesLike({}));
}
