// The read matcher alone: read pairs per second on one thread, with the demonstration
// catalogue and sequencer-like generated pairs (about one in ten carrying an entry), and,
// when given one, another panel: a catalogue and the first pairs of its plain FASTQ files.
//
// Usage: tavlo-matcher-benchmark [--catalogue FILE --reads R1.fastq R2.fastq] [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReadPairSynthesizer.h"
#include "catalogue/CatalogueReader.h"
#include "scan/ReadMatcher.h"

namespace {

using namespace tavlo;

// Bounds both inputs: the number of pairs generated for the demonstration, and the most records
// read from each file of a panel.
constexpr std::size_t kPairs = 20000;

struct Input {
  MutDomainList catalogue;
  // Flat, with a stride of four: pair i starts at index 4 * i. addPairs writes this order and
  // matchPairs relies on it.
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

// Read 2 turned into read-1 orientation, as the scan hands pairs to the matcher.
void addPairs(Input& in, std::vector<std::string>& seqs1, std::vector<std::string>& quals1,
              std::vector<std::string>& seqs2, std::vector<std::string>& quals2) {
  // Reads are paired by position, and the surplus of the longer side is dropped. Read 2 is changed
  // in place, so the caller's vectors must not be passed here twice. The qualities are reversed
  // along with the bases, so that each stays with its own base.
  for (std::size_t i = 0; i < seqs1.size() && i < seqs2.size(); ++i) {
    reverseComplementSeq(seqs2[i]);
    reverseQual(quals2[i]);
    in.texts.insert(in.texts.end(), {seqs1[i], quals1[i], seqs2[i], quals2[i]});
  }
}

// Ends the program with status 1 when the catalogue cannot be read, so callers need no check of
// their own.
MutDomainList readCatalogue(const std::filesystem::path& path) {
  MutDomainList catalogue;
  std::string message;
  if (!setUpMutDomainsMutAr(path, catalogue, message)) {
    std::cerr << message;
    std::exit(1);
  }
  return catalogue;
}

Input demonstrationInput() {
  Input in;
  std::string message;
  in.catalogue = readCatalogue(std::filesystem::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt");
  std::vector<demo::EntryTemplate> entries;
  // An entry that cannot be placed in a read pair is taken out of the templates again and its
  // message dropped. It stays in the catalogue, so the matcher still searches for it.
  for (const MutDomainPtr& domain : in.catalogue)
    for (const MutationPtr& entry : domain->mutationMutAr)
      if (!demo::makeEntryTemplate(*entry, entries.emplace_back(), message)) entries.pop_back();

  // The fixed seed gives the same pairs on every run, which keeps timings comparable.
  demo::ReadPairSynthesizer synthesizer(42, 1);
  std::string read1;
  std::string read2;
  for (std::size_t pair = 0; pair < kPairs; ++pair) {
    // About 2,000 of the 20,000 pairs become carriers, and a fifth of those, about 400, get a
    // low-quality base in the core. With no usable template every pair is background.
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
  addPairs(in, seqs1, quals1, seqs2, quals2);
  return in;
}

// The first kPairs records of a plain FASTQ file, as one text.
std::string firstRecords(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  std::string line;
  // Four lines make a record, so at most 80,000 lines are read; a shorter file gives what it has.
  // std::getline strips the line end, which is put back because appendRecords splits on it.
  for (std::size_t lines = 0; lines < 4 * kPairs && std::getline(file, line); ++lines)
    text.append(line).push_back('\n');
  if (text.empty()) {
    std::cerr << "No records in " << path << "\n";
    std::exit(1);
  }
  return text;
}

Input panelInput(const std::string& cataloguePath, const std::string& read1Path, const std::string& read2Path) {
  Input in;
  in.catalogue = readCatalogue(cataloguePath);
  std::vector<std::string> seqs1, quals1, seqs2, quals2;
  appendRecords(firstRecords(read1Path), seqs1, quals1);
  appendRecords(firstRecords(read2Path), seqs2, quals2);
  addPairs(in, seqs1, quals1, seqs2, quals2);
  return in;
}

void matchPairs(benchmark::State& state, const Input& in, ReadMatcher::Search search) {
  // The matcher, its scratch space and the counters are made before the timed loop, so only
  // matching is measured.
  const ReadMatcher matcher(in.catalogue, search);
  ReadMatcher::Scratch scratch(matcher);
  // One slot per catalogue entry. They are not reset between iterations, so they add up over the
  // whole run, as `matched` does.
  std::vector<std::int64_t> counters(matcher.entryCount(), 0);
  std::vector<std::int64_t> qualityFailures(matcher.entryCount(), 0);
  const std::size_t pairs = in.texts.size() / 4;
  std::int64_t matched = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < pairs; ++i) {
      const std::string* t = &in.texts[4 * i];
      matched += matcher.matchPair({t[0], t[1], t[2], t[3]}, {counters, qualityFailures}, scratch) ? 1 : 0;
    }
    benchmark::DoNotOptimize(matched);
  }
  // Counting pairs as items makes the library report pairs per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pairs));
  // Pairs that fitted an entry in one pass over the input: the same for both searches.
  state.counters["matched"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  // A copy of the arguments, so that the panel's own can be cut out before the library parses the
  // rest.
  std::vector<char*> args(argv, argv + argc);
  std::optional<Input> panel;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (std::string_view(args[i]) != "--catalogue") continue;
    // The five arguments must stand together and in this order, with the last at i + 4.
    if (i + 4 >= args.size() || std::string_view(args[i + 2]) != "--reads") {
      std::cerr << "Usage: tavlo-matcher-benchmark [--catalogue FILE --reads R1.fastq R2.fastq] [benchmark flags]\n";
      return 2;
    }
    panel = panelInput(args[i + 1], args[i + 3], args[i + 4]);
    // Removes all five, from --catalogue to the second reads file, so that benchmark::Initialize
    // is not handed options it does not know.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + 5));
    break;
  }
  // The registered lambdas hold references to this input and to `panel`, so both must live until
  // RunSpecifiedBenchmarks returns.
  const Input demonstration = demonstrationInput();
  // Both searches run on the same inputs, so their times and "matched" counters can be compared
  // directly.
  for (const auto search : {ReadMatcher::Search::indexed, ReadMatcher::Search::reference}) {
    const char* name = search == ReadMatcher::Search::indexed ? "Indexed" : "Reference";
    benchmark::RegisterBenchmark((std::string("MatchPairs") + name + "/demonstration").c_str(),
                                 [&demonstration, search](benchmark::State& state) {
                                   matchPairs(state, demonstration, search);
                                 })
        ->Unit(benchmark::kMillisecond);
    if (panel)
      benchmark::RegisterBenchmark((std::string("MatchPairs") + name + "/panel").c_str(),
                                   [&panel, search](benchmark::State& state) { matchPairs(state, *panel, search); })
          ->Unit(benchmark::kMillisecond);
  }
  // Taken from the shortened vector, since argc still counts the arguments removed above.
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
