// The indexed search must count exactly like the reference search on every input. Whether a
// pair is unassigned is whether it matched, so equal "matched" answers mean equal
// unassigned-reads files.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LargePanel.h"
#include "ReadPairSynthesizer.h"
#include "ScanFixtures.h"
#include "catalogue/CatalogueReader.h"
#include "scan/ReadMatcher.h"
#include "support/TempDir.h"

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

// What both searches counted over a set of pairs, as the reference counted it.
struct ReferenceCounts {
  std::vector<std::int64_t> matches;
  std::vector<std::int64_t> qualityFailures;
  std::int64_t pairsMatched = 0;
};

// Runs both searches over `pairs` and expects identical answers and counts.
ReferenceCounts expectSameCounts(const MutDomainList& catalogue, const std::vector<ReadPairView>& pairs,
                                 std::uint32_t seed) {
  const ReadMatcher indexed(catalogue, ReadMatcher::Search::indexed);
  const ReadMatcher reference(catalogue, ReadMatcher::Search::reference);
  ReadMatcher::Scratch indexedScratch(indexed);
  ReadMatcher::Scratch referenceScratch(reference);
  std::vector<std::int64_t> indexedCounts(indexed.entryCount(), 0);
  std::vector<std::int64_t> indexedFailures(indexed.entryCount(), 0);
  ReferenceCounts counts{std::vector<std::int64_t>(reference.entryCount(), 0),
                         std::vector<std::int64_t>(reference.entryCount(), 0)};
  for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
    const bool indexedMatched = indexed.matchPair(pairs[pair], {indexedCounts, indexedFailures}, indexedScratch);
    const bool referenceMatched =
        reference.matchPair(pairs[pair], {counts.matches, counts.qualityFailures}, referenceScratch);
    EXPECT_EQ(indexedMatched, referenceMatched) << "seed " << seed << " pair " << pair;
    counts.pairsMatched += referenceMatched ? 1 : 0;
  }
  EXPECT_EQ(indexedCounts, counts.matches) << "seed " << seed;
  EXPECT_EQ(indexedFailures, counts.qualityFailures) << "seed " << seed;
  return counts;
}

// The same over the pairs of `reads`, with generated qualities; gives the reference's counts.
std::vector<std::int64_t> expectSameCounts(const MutDomainList& catalogue, const std::vector<std::string>& reads,
                                           Generator& generate, std::uint32_t seed, std::int64_t& pairsMatched,
                                           double goodQuality = 0.9) {
  std::vector<std::string> qualities;
  for (const std::string& read : reads) qualities.push_back(generate.quality(read.size(), goodQuality));
  std::vector<ReadPairView> pairs;
  for (std::size_t pair = 0; pair + 1 < reads.size(); pair += 2)
    pairs.push_back({reads[pair], qualities[pair], reads[pair + 1], qualities[pair + 1]});
  ReferenceCounts counts = expectSameCounts(catalogue, pairs, seed);
  pairsMatched += counts.pairsMatched;
  return std::move(counts.matches);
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

namespace {

// The sequence and quality lines of a FASTQ text, in order.
void appendRecords(const std::string& fastq, std::vector<std::string>& seqs, std::vector<std::string>& quals) {
  std::size_t lineNo = 0;
  for (std::size_t start = 0; start < fastq.size(); ++lineNo) {
    const std::size_t end = fastq.find('\n', start);
    if (lineNo % 4 == 1) seqs.emplace_back(fastq, start, end - start);
    if (lineNo % 4 == 3) quals.emplace_back(fastq, start, end - start);
    start = end + 1;
  }
}

}  // namespace

// A generated large panel, with cores cut from amplicons and random ones, ambiguity codes,
// stop domains and every strand rule, over reads of those amplicons (several cores to a read)
// and reads made to carry its entries, some under a low base, some with an ambiguity code.
TEST(MatcherEquivalence, AGeneratedLargePanelCountsLikeTheReference) {
  demo::Prng prng(2027);
  std::vector<std::string> amplicons(8, std::string(300, 'A'));
  for (std::string& amplicon : amplicons)
    for (char& base : amplicon) base = "ACGT"[prng.next() % 4];
  demo::LargePanelShares shares;
  shares.presentLoci = 0.5;
  shares.codedLoci = 0.3;
  shares.stopDomains = 0.3;
  shares.basesPerPresentLocus = 15;
  test::TempDir dir{"tavlo-large-panel"};
  test::writeFile(dir / "panel.txt", demo::makeLargePanel(600, amplicons, 5, 0, shares));
  MutDomainList catalogue;
  std::string message;
  ASSERT_TRUE(setUpMutDomainsMutAr(dir / "panel.txt", catalogue, message)) << message;

  std::vector<demo::EntryTemplate> carried;
  for (const MutDomainPtr& domain : catalogue)
    for (const MutationPtr& entry : domain->mutationMutAr)
      ASSERT_TRUE(demo::makeEntryTemplate(*entry, carried.emplace_back(), message)) << message;
  demo::ReadPairSynthesizer synthesizer(99, 1);
  std::string fastq1, fastq2;
  for (int pair = 0; pair < 4000; ++pair) {
    const std::int64_t kind = synthesizer.prng().between(0, 9);
    if (kind < 5) {
      synthesizer.appendFragmentOf(amplicons[synthesizer.prng().next() % amplicons.size()], fastq1, fastq2);
    } else if (kind < 9) {
      const auto carriage = synthesizer.prng().chance(0.2) ? demo::Carriage::LowQuality : demo::Carriage::Readable;
      synthesizer.appendCarrier(carried[synthesizer.prng().next() % carried.size()], carriage, fastq1, fastq2);
    } else {
      synthesizer.appendBackground(fastq1, fastq2);
    }
  }
  std::vector<std::string> seqs1, quals1, seqs2, quals2;
  appendRecords(fastq1, seqs1, quals1);
  appendRecords(fastq2, seqs2, quals2);
  ASSERT_EQ(seqs1.size(), 4000u);
  std::vector<ReadPairView> pairs;
  for (std::size_t i = 0; i < seqs1.size(); ++i) {
    reverseComplementSeq(seqs2[i]);
    reverseQual(quals2[i]);
    // Now and then a code in a read, where the one pass cannot answer for the coded cores.
    if (prng.chance(0.05)) seqs1[i][prng.next() % seqs1[i].size()] = "RYKM"[prng.next() % 4];
    pairs.push_back({seqs1[i], quals1[i], seqs2[i], quals2[i]});
  }

  const ReferenceCounts counts = expectSameCounts(catalogue, pairs, 0);
  // The input reaches every rule: normal and mutant entries, cores with codes, each strand
  // rule, domains that stop the search, and cores carried under a low base.
  std::int64_t mutants = 0, coded = 0, read2Only = 0, stopping = 0, failures = 0;
  std::size_t flat = 0;
  for (const MutDomainPtr& domain : catalogue)
    for (std::size_t e = 0; e < domain->mutationMutAr.size(); ++e, ++flat) {
      const Mutation& entry = *domain->mutationMutAr[e];
      const std::int64_t count = counts.matches[flat];
      if (e > 0) mutants += count;
      if (entry.coreSeqContainsWildCard) coded += count;
      if (entry.strandRequiredToRead == "R2") read2Only += count;
      if (domain->canStopSearchIfMatched) stopping += count;
      failures += counts.qualityFailures[flat];
    }
  EXPECT_GT(counts.pairsMatched, 1500);
  EXPECT_GT(mutants, 400);
  EXPECT_GT(coded, 300);
  EXPECT_GT(read2Only, 200);
  EXPECT_GT(stopping, 300);
  EXPECT_GT(failures, 1000);
}
