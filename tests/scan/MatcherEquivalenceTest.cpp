// The indexed search must count exactly like the reference search on every input. Whether a
// pair is unassigned is whether it matched, so equal "matched" answers mean equal
// unassigned-reads files.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ScanFixtures.h"
#include "scan/ReadMatcher.h"

using namespace tavlo;

namespace {

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : m_random(seed) {}

  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
  bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

  // Mostly plain bases, with N, lower case, ambiguity codes and stray bytes now and then.
  char base() {
    if (chance(0.9)) return "ACGT"[below(4)];
    static const std::string rare = "NNNNacgtRYSWKMBDHV-.\x80";
    return rare[below(rare.size())];
  }

  // `plainShare` of the reads hold A, C, G and T only, as most sequencer reads do.
  std::string read(double plainShare = 0) {
    const std::size_t length = below(8) == 0 ? below(12) : 20 + below(130);
    std::string text;
    if (chance(plainShare)) {
      for (std::size_t i = 0; i < length; ++i) text += "ACGT"[below(4)];
      return text;
    }
    if (chance(0.15)) {  // repeats, where first occurrences matter
      const std::string unit = chance(0.5) ? "AC" : "ACGTA";
      while (text.size() < length) text += unit;
      text.resize(length);
      if (!text.empty() && chance(0.5)) text[below(text.size())] = base();
    } else {
      for (std::size_t i = 0; i < length; ++i) text += base();
    }
    return text;
  }

  // Mostly good qualities, some low ones, bytes of 128 and above, and short lines.
  std::string quality(std::size_t length, double good = 0.9) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      if (chance(good)) text += static_cast<char>('@' + below(10));
      else if (chance(0.8)) text += static_cast<char>('!' + below(40));
      else text += static_cast<char>(0x80 + below(128));
    }
    if (chance(0.1)) text.resize(below(length + 1));
    return text;
  }

  // Often a piece of one of the reads, so that cores are found; varied on purpose.
  std::string core(const std::vector<std::string>& reads) {
    std::string text;
    const std::size_t kind = below(10);
    if (kind == 0) return "";
    if (kind == 1) {  // longer than any read, some over 64 bases
      for (std::size_t i = 0, n = 60 + below(150); i < n; ++i) text += base();
      return text;
    }
    const std::string& source = reads[below(reads.size())];
    if (source.empty()) return "ACGTACGT";
    const std::size_t length = 1 + below(std::min<std::size_t>(source.size(), 30));
    text = source.substr(below(source.size() - length + 1), length);
    if (chance(0.3)) text[below(text.size())] = "ACGTRYNac"[below(9)];
    return text;
  }

  // A piece of a read with ambiguity codes put in: mostly codes that stand for the base they
  // replace, so the core is still found, sometimes one that does not, N or lower case; from
  // one code to enough to pass the limit of expansions, some cores over 64 bases.
  std::string wildCardCore(const std::vector<std::string>& reads) {
    const std::string& source = reads[below(reads.size())];
    if (source.size() < 8) return "RACGTACG";
    const std::size_t length = below(10) == 0 ? source.size() : std::min(source.size(), 8 + below(30));
    std::string text = source.substr(below(source.size() - length + 1), length);
    static const std::string coversA = "RWMDHV", coversC = "YSMBHV", coversG = "RSKBDV", coversT = "YWKBDH";
    const std::size_t codes = chance(0.2) ? 5 + below(6) : 1 + below(3);
    for (std::size_t n = 0; n < codes; ++n) {
      char& base = text[chance(0.3) ? below(std::min<std::size_t>(8, text.size())) : below(text.size())];
      const std::string* covering = base == 'A'   ? &coversA
                                    : base == 'C' ? &coversC
                                    : base == 'G' ? &coversG
                                    : base == 'T' ? &coversT
                                                  : nullptr;
      if (covering != nullptr && chance(0.9)) base = (*covering)[below(covering->size())];
      else base = "RYNa"[below(4)];
    }
    return text;
  }

 private:
  std::mt19937 m_random;
};

// Runs both searches over the pairs of `reads` and expects identical answers and counts;
// gives the reference's counts.
std::vector<std::int64_t> expectSameCounts(const MutDomainList& catalogue, const std::vector<std::string>& reads,
                                           Generator& generate, std::uint32_t seed, std::int64_t& pairsMatched,
                                           double goodQuality = 0.9) {
  const ReadMatcher indexed(catalogue, ReadMatcher::Search::indexed);
  const ReadMatcher reference(catalogue, ReadMatcher::Search::reference);
  ReadMatcher::Scratch indexedScratch(indexed);
  ReadMatcher::Scratch referenceScratch(reference);
  std::vector<std::int64_t> indexedCounts(indexed.entryCount(), 0);
  std::vector<std::int64_t> referenceCounts(reference.entryCount(), 0);
  std::vector<std::int64_t> indexedFailures(indexed.entryCount(), 0);
  std::vector<std::int64_t> referenceFailures(reference.entryCount(), 0);
  for (std::size_t pair = 0; pair + 1 < reads.size(); pair += 2) {
    const std::string& r1 = reads[pair];
    const std::string& r2 = reads[pair + 1];
    const std::string q1 = generate.quality(r1.size(), goodQuality);
    const std::string q2 = generate.quality(r2.size(), goodQuality);
    const bool indexedMatched = indexed.matchPair({r1, q1, r2, q2}, {indexedCounts, indexedFailures}, indexedScratch);
    const bool referenceMatched =
        reference.matchPair({r1, q1, r2, q2}, {referenceCounts, referenceFailures}, referenceScratch);
    EXPECT_EQ(indexedMatched, referenceMatched) << "seed " << seed << " pair " << pair;
    pairsMatched += referenceMatched ? 1 : 0;
  }
  EXPECT_EQ(indexedCounts, referenceCounts) << "seed " << seed;
  EXPECT_EQ(indexedFailures, referenceFailures) << "seed " << seed;
  return referenceCounts;
}

const std::vector<std::string> kStrands = {"R1R2", "R1R2", "R1", "R2", "", "r1"};

}  // namespace

TEST(MatcherEquivalence, IndexedSearchCountsLikeTheReferenceOnRandomInput) {
  std::int64_t pairsMatched = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    Generator generate(seed);
    std::vector<std::string> reads;
    for (int i = 0; i < 300; ++i) reads.push_back(generate.read());

    MutDomainList catalogue;
    for (std::size_t d = 0, domains = 1 + generate.below(8); d < domains; ++d) {
      std::vector<MutationPtr> entries;
      for (std::size_t e = 0, count = generate.below(6); e < count; ++e) {
        MutationPtr mutation = test::entry("e", generate.core(reads), kStrands[generate.below(kStrands.size())]);
        if (generate.chance(0.05)) mutation->coreSeqContainsWildCard = !mutation->coreSeqContainsWildCard;
        entries.push_back(mutation);
      }
      catalogue.push_back(test::domain("d", std::move(entries), generate.chance(0.3)));
    }
    expectSameCounts(catalogue, reads, generate, seed, pairsMatched);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(pairsMatched, 500);  // the input does exercise found cores, not only misses
}

// Cores with ambiguity codes among plain ones, over reads that are mostly of plain bases
// only: the expanded cores decide those reads, their own search the others.
TEST(MatcherEquivalence, ExpandedWildCardCoresCountLikeTheReference) {
  std::int64_t pairsMatched = 0;
  std::int64_t wildCardCounts = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    Generator generate(1000 + seed);
    std::vector<std::string> reads;
    for (int i = 0; i < 150; ++i) {  // pairs, read 2 often read 1 again, as it is for a short fragment
      reads.push_back(generate.read(0.85));
      reads.push_back(generate.chance(0.5) ? reads.back() : generate.read(0.85));
    }

    MutDomainList catalogue;
    for (std::size_t d = 0, domains = 1 + generate.below(8); d < domains; ++d) {
      std::vector<MutationPtr> entries;
      for (std::size_t e = 0, count = 1 + generate.below(4); e < count; ++e) {
        const std::string core = generate.chance(0.6) ? generate.wildCardCore(reads) : generate.core(reads);
        entries.push_back(test::entry("e", core, kStrands[generate.below(4)]));
      }
      catalogue.push_back(test::domain("d", std::move(entries), generate.chance(0.3)));
    }
    const std::vector<std::int64_t> counts = expectSameCounts(catalogue, reads, generate, seed, pairsMatched, 0.98);
    if (::testing::Test::HasFailure()) return;
    std::size_t flat = 0;
    for (const MutDomainPtr& domain : catalogue)
      for (const MutationPtr& entry : domain->mutationMutAr) {
        if (entry->coreSeqContainsWildCard) wildCardCounts += counts[flat];
        ++flat;
      }
  }
  EXPECT_GT(pairsMatched, 500);
  EXPECT_GT(wildCardCounts, 200);  // cores with codes are found, not only missed
}
