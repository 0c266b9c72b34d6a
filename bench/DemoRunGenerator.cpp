// tavlo-make-demo-run: writes a demonstration run directory of synthetic read pairs made
// for known calls, or one large patient for benchmarks. Same arguments, same files.
//
// The run: five patients as a sequencer names them, written as Alpha_S7, Bravo_S2,
// Charlie_S10, Delta_S1, Echo_S4 and listed below by sample number, the order in which the
// directory analysis takes them. Counts are read pairs that carry the entry with good
// qualities, so the matcher counts each exactly once. Besides them every entry gets one
// pair per 50 whose core has a low-quality base (never counted), and each patient random
// background pairs. Calls under the default preferences (nD1Threshold 500,
// copyNumberOfInternalControl 100000; the false-positive rate, when switched on, only adds
// a comment). T = normal + mutant reads; FN/FP are the thresholds.
//
// Delta_S1 (gzip): 11282 pairs, 7140 mapped, 4142 unassigned
//   BIM      wild type 450, variant 0               wt/wt
//   GeneA    normal 2400, mutants 0                 Negative  (T 2400: FN 3, FP 7)
//   GeneB    normal 1500, GeneB_mutR 150            Positive GeneB_mutR 18.2%  (T 1650: FN 1, FP 5; core with R)
//   GeneC    normal 2200, GeneC_ins3 0              Negative  (T 2200: FN 3, FP 6)
//   OAZ1     320                                    RNA not degraded, 320
//   FUSION   control 120, fusions 0                 Negative, 120, <3764 copies
// Bravo_S2 (gzip): 7967 pairs, 4870 mapped, 3097 unassigned
//   BIM      wild type 220, variant 200             wt/mut
//   GeneA    normal 1500, GeneA_mut1 150            Positive GeneA_mut1 18.2%  (T 1650: FN 1, FP 5)
//   GeneB    normal 2500, GeneB_mutR 0              Negative  (T 2500: FN 4, FP 7)
//   GeneC    normal 300, GeneC_ins3 0               ND *1     (T 300 < 500)
//   OAZ1     0                                      RNA degraded, 0
//   FUSION   control 0, fusions 0                   Control Not Working
// Echo_S4 (gzip): 3170 pairs, 1150 mapped, 2020 unassigned
//   BIM      wild type 60, variant 40               Not Determined (both 99 or fewer)
//   GeneA    normal 350, mutants 0                  ND *1     (T 350)
//   GeneB    normal 200, GeneB_mutR 20              ND *1     (T 220)
//   GeneC    normal 400, GeneC_ins3 0               ND *1     (T 400)
//   OAZ1     15                                     RNA not degraded, 15
//   FUSION   control 40, FUSION_GeneD_GeneE 25      Positive FUSION_GeneD_GeneE, 25
// Alpha_S7 (gzip): 11204 pairs, 7064 mapped, 4140 unassigned
//   BIM      wild type 4, variant 380               mut/mut
//   GeneA    normal 1800, GeneA_del3 120            Positive GeneA_del3 12.5%  (T 1920: FN 2, FP 6)
//   GeneB    normal 2100, GeneB_mutR 0              Negative  (T 2100: FN 2, FP 6)
//   GeneC    normal 1600, GeneC_ins3 200 (R1 only)  Positive GeneC_ins3 22.2%  (T 1800: FN 2, FP 6)
//   OAZ1     500                                    RNA not degraded, 500
//   FUSION   control 300, FUSION_GeneF_GeneG 60     Positive FUSION_GeneF_GeneG, 60
// Charlie_S10 (plain .fastq): 11107 pairs, 7950 mapped, 3157 unassigned
//   BIM      wild type 380, variant 0               wt/wt
//   GeneA    normal 3000, GeneA_mut2 40             Positive GeneA_mut2 2.6%   (T 3040: FN 6, FP 8)
//   GeneB    normal 2000, GeneB_mutR 0              Negative  (T 2000: FN 2, FP 6)
//   GeneC    normal 2500, GeneC_ins3 0              Negative  (T 2500: FN 4, FP 7)
//   OAZ1     0                                      RNA degraded, 0
//   FUSION   control 0, FUSION_GeneD_GeneE 30       Positive FUSION_GeneD_GeneE, 30
// A somatic domain's mutants not named have 0 reads and are Negative for their own T.
//
// With --pairs N: one patient <NAME>_S1 of N pairs, about 15% carrying a catalogue entry
// (a domain at random, its normal entry three times in four), 3% of those with a
// low-quality core. Either way the program prints, per patient, the pairs to be counted
// for each entry.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FastqFileWriter.h"
#include "Prng.h"
#include "ReadPairSynthesizer.h"
#include "catalogue/CatalogueReader.h"
#include "platform/NumberFormat.h"
#include "platform/TaskGroup.h"
#include "platform/WorkerPool.h"

namespace tavlo::demo {
namespace {

constexpr std::uint64_t kSeed = 0x7A1D0E3C5B2F4801ull;  // fixed: the same files on every run
constexpr std::int64_t kReadablePerLowQuality = 50;     // one refused pair per 50 counted ones
constexpr std::int64_t kPairsPerChunk = 10000;  // ~3.5 MB of text per file and chunk
constexpr double kBenchCarrierShare = 0.15;
constexpr double kBenchNormalShare = 0.75;
constexpr double kBenchLowQualityShare = 0.03;

struct PlannedEntry {
  std::string_view entry;
  std::int64_t readablePairs;
};

struct PatientPlan {
  std::string_view name;
  std::int64_t sampleNumber;
  bool gzip;
  std::int64_t backgroundPairs;
  std::vector<PlannedEntry> entries;  // entries not named get no pair
};

// The table at the top of this file.
const std::vector<PatientPlan>& demonstrationPlan() {
  static const std::vector<PatientPlan> plan = {
      {"Alpha", 7, true, 4000,
       {{"BIM_wild_type", 4}, {"BIM_variant", 380}, {"GeneA_normal", 1800}, {"GeneA_del3", 120},
        {"GeneB_normal", 2100}, {"GeneC_normal", 1600}, {"GeneC_ins3", 200}, {"OAZ1", 500},
        {"FUSION_internal_control", 300}, {"FUSION_GeneF_GeneG", 60}}},
      {"Bravo", 2, true, 3000,
       {{"BIM_wild_type", 220}, {"BIM_variant", 200}, {"GeneA_normal", 1500}, {"GeneA_mut1", 150},
        {"GeneB_normal", 2500}, {"GeneC_normal", 300}}},
      {"Charlie", 10, false, 3000,
       {{"BIM_wild_type", 380}, {"GeneA_normal", 3000}, {"GeneA_mut2", 40}, {"GeneB_normal", 2000},
        {"GeneC_normal", 2500}, {"FUSION_GeneD_GeneE", 30}}},
      {"Delta", 1, true, 4000,
       {{"BIM_wild_type", 450}, {"GeneA_normal", 2400}, {"GeneB_normal", 1500}, {"GeneB_mutR", 150},
        {"GeneC_normal", 2200}, {"OAZ1", 320}, {"FUSION_internal_control", 120}}},
      {"Echo", 4, true, 2000,
       {{"BIM_wild_type", 60}, {"BIM_variant", 40}, {"GeneA_normal", 350}, {"GeneB_normal", 200},
        {"GeneB_mutR", 20}, {"GeneC_normal", 400}, {"OAZ1", 15}, {"FUSION_internal_control", 40},
        {"FUSION_GeneD_GeneE", 25}}},
  };
  return plan;
}

struct Options {
  std::filesystem::path catalogue;
  std::filesystem::path out;
  std::optional<std::int64_t> pairs;
  std::string name = "Bench";
  bool help = false;
};

constexpr std::string_view kUsage =
    "Usage: tavlo-make-demo-run [--catalogue FILE] --out DIR\n"
    "       tavlo-make-demo-run [--catalogue FILE] --pairs N --out DIR [--name NAME]\n"
    "Writes a demonstration run directory of five patients whose synthetic reads are made for\n"
    "known calls, or with --pairs one patient NAME_S1 (default Bench) of N read pairs for\n"
    "benchmarks. FILE defaults to the bundled catalogue. The same arguments give the same files.\n";

bool parseArguments(int argc, char** argv, Options& options, std::string& message) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      options.help = true;
      return true;
    }
    if (i + 1 >= argc) {
      message = "The option " + std::string(argument) + " needs a value.";
      return false;
    }
    const std::string_view value = argv[++i];
    if (argument == "--catalogue") {
      options.catalogue = value;
    } else if (argument == "--out") {
      options.out = value;
    } else if (argument == "--name") {
      options.name = value;
    } else if (argument == "--pairs") {
      std::int64_t pairs = 0;
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), pairs);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || pairs < 1) {
        message = "The number of pairs " + std::string(value) + " is not a whole number above 0.";
        return false;
      }
      options.pairs = pairs;
    } else {
      message = "Unknown option " + std::string(argument) + ".";
      return false;
    }
  }
  if (options.out.empty()) {
    message = "The option --out is missing.";
    return false;
  }
  return true;
}

std::filesystem::path executableDir(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::absolute(argv0, error) : self).parent_path();
}

using DomainTemplates = std::vector<std::vector<EntryTemplate>>;

bool loadTemplates(const std::filesystem::path& path, DomainTemplates& templates, std::string& message) {
  MutDomainList domains;
  if (!setUpMutDomainsMutAr(path, domains, message)) return false;
  for (const MutDomainPtr& domain : domains) {
    std::vector<EntryTemplate>& entries = templates.emplace_back();
    for (const MutationPtr& entry : domain->mutationMutAr)
      if (!makeEntryTemplate(*entry, entries.emplace_back(), message)) return false;
  }
  return true;
}

const EntryTemplate* findTemplate(const DomainTemplates& templates, std::string_view name) {
  for (const auto& domain : templates)
    for (const EntryTemplate& entry : domain)
      if (entry.name == name) return &entry;
  return nullptr;
}

// What one pair carries: an entry, or nothing for a background pair.
struct PairKind {
  const EntryTemplate* entry = nullptr;
  Carriage carriage = Carriage::Readable;
};

// What pair `pairNo` of a patient carries; it may draw from the numbers of its chunk.
using KindChooser = std::function<PairKind(std::int64_t pairNo, Prng& prng)>;

// Readable pairs made per entry.
using ReadableCounts = std::unordered_map<const EntryTemplate*, std::int64_t>;

struct Chunk {
  PackedChunk read1;
  PackedChunk read2;
  ReadableCounts readable;
  std::string error;
};

std::string fastqName(std::string_view patient, std::int64_t sampleNumber, char read, bool gzip) {
  return std::string(patient) + "_S" + formatLong(sampleNumber) + "_L001_R" + read + "_001.fastq" +
         (gzip ? ".gz" : "");
}

// A chunk depends only on the patient's seed and its own number, so the files are the same
// however many threads make them.
void makeChunk(std::int64_t chunkNo, std::int64_t pairs, std::int64_t sampleNumber, bool gzip,
               const KindChooser& kindOf, std::uint64_t seed, Chunk& chunk) {
  try {
    const std::int64_t first = chunkNo * kPairsPerChunk;
    const std::int64_t end = std::min(pairs, first + kPairsPerChunk);
    ReadPairSynthesizer synthesizer(seed ^ static_cast<std::uint64_t>(chunkNo), sampleNumber, first);
    std::string read1;
    std::string read2;
    for (std::int64_t pairNo = first; pairNo < end; ++pairNo) {
      const PairKind kind = kindOf(pairNo, synthesizer.prng());
      if (!kind.entry) {
        synthesizer.appendBackground(read1, read2);
        continue;
      }
      synthesizer.appendCarrier(*kind.entry, kind.carriage, read1, read2);
      if (kind.carriage == Carriage::Readable || kind.entry->coreLength == 0) ++chunk.readable[kind.entry];
    }
    chunk.read1 = packChunk(read1, gzip);
    chunk.read2 = packChunk(read2, gzip);
  } catch (const std::exception& exception) {
    chunk.error = std::string("Cannot make the read pairs: ") + exception.what() + ".";
  }
}

bool writePatient(const std::filesystem::path& dir, std::string_view patient, std::int64_t sampleNumber,
                  bool gzip, std::int64_t pairs, const KindChooser& kindOf, ReadableCounts& readable,
                  std::string& message) {
  FastqFileWriter read1File;
  FastqFileWriter read2File;
  if (!read1File.open(dir / fastqName(patient, sampleNumber, '1', gzip), gzip, message) ||
      !read2File.open(dir / fastqName(patient, sampleNumber, '2', gzip), gzip, message))
    return false;
  const std::uint64_t seed = seedOf(patient, kSeed);
  platform::WorkerPool& pool = platform::WorkerPool::shared();
  const std::int64_t chunks = (pairs + kPairsPerChunk - 1) / kPairsPerChunk;
  const auto wave = std::max<std::int64_t>(1, static_cast<std::int64_t>(pool.threadCount()));
  for (std::int64_t firstChunk = 0; firstChunk < chunks; firstChunk += wave) {
    std::vector<Chunk> made(static_cast<std::size_t>(std::min(wave, chunks - firstChunk)));
    platform::TaskGroup group(pool);
    for (std::size_t i = 0; i < made.size(); ++i)
      group.async([&, i] {
        makeChunk(firstChunk + static_cast<std::int64_t>(i), pairs, sampleNumber, gzip, kindOf, seed, made[i]);
      });
    group.wait();
    for (Chunk& chunk : made) {
      if (!chunk.error.empty()) {
        message = chunk.error;
        return false;
      }
      if (!read1File.write(chunk.read1, message) || !read2File.write(chunk.read2, message)) return false;
      for (const auto& [entry, count] : chunk.readable) readable[entry] += count;
    }
  }
  return read1File.finish(message) && read2File.finish(message);
}

// One line for the patient, then the readable pairs of every entry that has some: with the
// demonstration catalogue, whose entries never occur in each other's pairs, the counts the
// matcher must find.
void printPatient(std::string_view patient, std::int64_t sampleNumber, std::int64_t pairs,
                  const DomainTemplates& templates, const ReadableCounts& readable) {
  std::int64_t mapped = 0;
  for (const auto& [entry, count] : readable) mapped += count;
  std::cout << patient << "_S" << formatLong(sampleNumber) << ": " << formatLong(pairs) << " read pairs, "
            << formatLong(mapped) << " carrying an entry with good qualities:\n";
  for (const auto& domain : templates)
    for (const EntryTemplate& entry : domain)
      if (const auto found = readable.find(&entry); found != readable.end())
        std::cout << "  " << entry.name << " " << formatLong(found->second) << "\n";
}

// The pairs of every patient in the order they are written; false when the catalogue lacks
// an entry of the plan, before anything is written.
bool planPairs(const DomainTemplates& templates, std::vector<std::vector<PairKind>>& kindsOfPatients,
               std::string& message) {
  for (const PatientPlan& patient : demonstrationPlan()) {
    std::vector<PairKind>& kinds = kindsOfPatients.emplace_back(static_cast<std::size_t>(patient.backgroundPairs));
    for (const PlannedEntry& planned : patient.entries) {
      const EntryTemplate* entry = findTemplate(templates, planned.entry);
      if (!entry) {
        message = "The catalogue has no entry " + std::string(planned.entry) + ", which the demonstration run needs.";
        return false;
      }
      kinds.insert(kinds.end(), static_cast<std::size_t>(planned.readablePairs), PairKind{entry, Carriage::Readable});
      if (entry->coreLength > 0)
        kinds.insert(kinds.end(), static_cast<std::size_t>(planned.readablePairs / kReadablePerLowQuality),
                     PairKind{entry, Carriage::LowQuality});
    }
    Prng shuffler(seedOf(patient.name, ~kSeed));
    for (std::size_t i = kinds.size(); i > 1; --i)  // Fisher-Yates: carriers spread through the file
      std::swap(kinds[i - 1], kinds[static_cast<std::size_t>(shuffler.next() % i)]);
  }
  return true;
}

bool writeDemonstrationRun(const DomainTemplates& templates,
                           const std::vector<std::vector<PairKind>>& kindsOfPatients,
                           const std::filesystem::path& dir, std::string& message) {
  for (std::size_t p = 0; p < kindsOfPatients.size(); ++p) {
    const PatientPlan& patient = demonstrationPlan()[p];
    const std::vector<PairKind>& kinds = kindsOfPatients[p];
    const auto pairs = static_cast<std::int64_t>(kinds.size());
    ReadableCounts readable;
    const KindChooser kindOf = [&kinds](std::int64_t pairNo, Prng&) { return kinds[static_cast<std::size_t>(pairNo)]; };
    if (!writePatient(dir, patient.name, patient.sampleNumber, patient.gzip, pairs, kindOf, readable, message))
      return false;
    printPatient(patient.name, patient.sampleNumber, pairs, templates, readable);
  }
  return true;
}

bool writeBenchPatient(const DomainTemplates& templates, const Options& options, std::string& message) {
  std::vector<const std::vector<EntryTemplate>*> domains;
  for (const auto& domain : templates)
    if (!domain.empty()) domains.push_back(&domain);
  const KindChooser kindOf = [&domains](std::int64_t, Prng& prng) -> PairKind {
    if (domains.empty() || !prng.chance(kBenchCarrierShare)) return {};
    const std::vector<EntryTemplate>& entries = *domains[prng.next() % domains.size()];
    std::size_t e = 0;
    if (entries.size() > 1 && !prng.chance(kBenchNormalShare)) e = 1 + prng.next() % (entries.size() - 1);
    const bool low = prng.chance(kBenchLowQualityShare);
    return {&entries[e], low ? Carriage::LowQuality : Carriage::Readable};
  };
  ReadableCounts readable;
  if (!writePatient(options.out, options.name, 1, true, *options.pairs, kindOf, readable, message)) return false;
  printPatient(options.name, 1, *options.pairs, templates, readable);
  return true;
}

int run(int argc, char** argv) {
  Options options;
  std::string message;
  if (!parseArguments(argc, argv, options, message)) {
    std::cerr << message << "\n" << kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  if (options.catalogue.empty() && !findDefaultCatalogue(executableDir(argv[0]), options.catalogue, message)) {
    std::cerr << message << " Give one with --catalogue FILE.\n";
    return 1;
  }
  DomainTemplates templates;
  std::vector<std::vector<PairKind>> kindsOfPatients;
  if (!loadTemplates(options.catalogue, templates, message) ||
      (!options.pairs && !planPairs(templates, kindsOfPatients, message))) {
    std::cerr << message << "\n";
    return 1;
  }
  std::error_code error;
  std::filesystem::create_directories(options.out, error);
  if (error) {
    std::cerr << "Cannot create the folder " << options.out.string() << ": " << error.message() << ".\n";
    return 1;
  }
  const bool written = options.pairs ? writeBenchPatient(templates, options, message)
                                     : writeDemonstrationRun(templates, kindsOfPatients, options.out, message);
  if (!written) {
    std::cerr << message << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tavlo::demo

int main(int argc, char** argv) { return tavlo::demo::run(argc, argv); }
