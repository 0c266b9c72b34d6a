// The read matcher alone: read pairs per second on one thread, with the demonstration
// catalogue and sequencer-like generated pairs (about one in ten carrying an entry).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "ReadPairSynthesizer.h"
#include "catalogue/CatalogueReader.h"
#include "scan/ReadMatcher.h"

namespace {

using namespace tavlo;

constexpr std::size_t kPairs = 20000;

struct Input {
  MutDomainList catalogue;
  std::vector<std::string> texts;  // per pair: r1 seq, r1 qual, r2 seq, r2 qual (read-1 orientation)
};

// The sequence and quality lines of a FASTQ text, in order.
void appendRecords(const std::string& fastq, std::vector<std::string>& seqs, std::vector<std::string>& quals) {
  std::size_t lineNo = 0;
  for (std::size_t start = 0; start < fastq.size(); ++lineNo) {
    std::size_t end = fastq.find('\n', start);
    if (end == std::string::npos) end = fastq.size();
    if (lineNo % 4 == 1) seqs.emplace_back(fastq, start, end - start);
    if (lineNo % 4 == 3) quals.emplace_back(fastq, start, end - start);
    start = end + 1;
  }
}

const Input& input() {
  static const Input made = [] {
    Input in;
    std::string message;
    const auto path = std::filesystem::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt";
    if (!setUpMutDomainsMutAr(path, in.catalogue, message)) {
      std::cerr << message;
      std::exit(1);
    }
    std::vector<demo::EntryTemplate> entries;
    for (const MutDomainPtr& domain : in.catalogue)
      for (const MutationPtr& entry : domain->mutationMutAr)
        if (!demo::makeEntryTemplate(*entry, entries.emplace_back(), message)) entries.pop_back();

    demo::ReadPairSynthesizer synthesizer(42, 1);
    std::string read1;
    std::string read2;
    for (std::size_t pair = 0; pair < kPairs; ++pair) {
      if (!entries.empty() && synthesizer.prng().chance(0.1)) {
        const auto& entry = entries[static_cast<std::size_t>(
            synthesizer.prng().between(0, static_cast<std::int64_t>(entries.size()) - 1))];
        synthesizer.appendCarrier(entry, synthesizer.prng().chance(0.2) ? demo::Carriage::LowQuality
                                                                         : demo::Carriage::Readable,
                                  read1, read2);
      } else {
        synthesizer.appendBackground(read1, read2);
      }
    }
    std::vector<std::string> seqs1, quals1, seqs2, quals2;
    appendRecords(read1, seqs1, quals1);
    appendRecords(read2, seqs2, quals2);
    for (std::size_t i = 0; i < seqs1.size(); ++i) {
      reverseComplementSeq(seqs2[i]);
      reverseQual(quals2[i]);
      in.texts.insert(in.texts.end(), {seqs1[i], quals1[i], seqs2[i], quals2[i]});
    }
    return in;
  }();
  return made;
}

void matchPairs(benchmark::State& state, ReadMatcher::Search search) {
  const Input& in = input();
  const ReadMatcher matcher(in.catalogue, search);
  ReadMatcher::Scratch scratch(matcher);
  std::vector<std::int64_t> counters(matcher.entryCount(), 0);
  const std::size_t pairs = in.texts.size() / 4;
  std::int64_t matched = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < pairs; ++i) {
      const std::string* t = &in.texts[4 * i];
      matched += matcher.matchPair({t[0], t[1], t[2], t[3]}, counters, scratch) ? 1 : 0;
    }
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pairs));
  // Pairs that fitted an entry in one pass over the input: the same for both searches.
  state.counters["matched"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
}

void BM_MatchPairsIndexed(benchmark::State& state) { matchPairs(state, ReadMatcher::Search::indexed); }
void BM_MatchPairsReference(benchmark::State& state) { matchPairs(state, ReadMatcher::Search::reference); }

BENCHMARK(BM_MatchPairsIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchPairsReference)->Unit(benchmark::kMillisecond);

}  // namespace
