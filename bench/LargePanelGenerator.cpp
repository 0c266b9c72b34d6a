// tavlo-make-panel: writes a synthetic catalogue of a given number of entries for the large-panel
// benchmarks, its cores partly cut from the amplicons that the reads come from (see
// LargePanel.h). With --base, the catalogue starts with the domains of another one, so that a
// large panel holds a small one and its reads count for the same entries.
//
// Usage: tavlo-make-panel --entries N --amplicons FASTA [--base CATALOGUE] > catalogue.txt

#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "LargePanel.h"
#include "catalogue/CatalogueReader.h"

namespace tavlo::demo {
namespace {

constexpr std::uint64_t kSeed = 0x5EED0FA11A2E0001ull;  // fixed: the same panel on every run
constexpr std::string_view kUsage = "Usage: tavlo-make-panel --entries N --amplicons FASTA [--base CATALOGUE]\n";

struct Options {
  std::size_t entries = 0;
  std::string amplicons;
  std::string base;
};

bool parseArguments(int argc, char** argv, Options& options, std::string& message) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i + 1 >= argc) {
      message = "The option " + std::string(argument) + " needs a value.";
      return false;
    }
    const std::string_view value = argv[++i];
    if (argument == "--entries") {
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), options.entries);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || options.entries == 0) {
        message = "The number of entries " + std::string(value) + " is not a whole number above 0.";
        return false;
      }
    } else if (argument == "--amplicons") {
      options.amplicons = value;
    } else if (argument == "--base") {
      options.base = value;
    } else {
      message = "Unknown option " + std::string(argument) + ".";
      return false;
    }
  }
  if (options.entries == 0 || options.amplicons.empty()) {
    message = "The options --entries and --amplicons are needed.";
    return false;
  }
  return true;
}

// The sequences of a FASTA file, each record's lines joined.
bool readAmplicons(const std::string& path, std::vector<std::string>& amplicons, std::string& message) {
  std::ifstream file(path);
  if (!file) {
    message = "The amplicons " + path + " cannot be read.";
    return false;
  }
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with('>'))
      amplicons.emplace_back();
    else if (!amplicons.empty())
      amplicons.back() += line;
  }
  if (amplicons.empty()) {
    message = "The amplicons " + path + " hold no FASTA record.";
    return false;
  }
  return true;
}

// The base catalogue's lines before its end mark, and how many domains and entries it has.
bool readBase(const std::string& path, std::string& text, std::size_t& domains, std::size_t& entries,
              std::string& message) {
  MutDomainList catalogue;
  if (!setUpMutDomainsMutAr(path, catalogue, message)) return false;
  domains = catalogue.size();
  entries = 0;
  for (const MutDomainPtr& domain : catalogue) entries += domain->mutationMutAr.size();
  std::ifstream file(path);
  for (std::string line; std::getline(file, line) && line != "//EntryEnds";) text.append(line).push_back('\n');
  return true;
}

int run(int argc, char** argv) {
  Options options;
  std::string message;
  std::vector<std::string> amplicons;
  std::string base;
  std::size_t baseDomains = 0;
  std::size_t baseEntries = 0;
  if (!parseArguments(argc, argv, options, message) || !readAmplicons(options.amplicons, amplicons, message) ||
      (!options.base.empty() && !readBase(options.base, base, baseDomains, baseEntries, message))) {
    std::cerr << message << "\n" << kUsage;
    return 2;
  }
  if (baseEntries >= options.entries) {
    std::cerr << "The base catalogue " << options.base << " has " << baseEntries << " entries already.\n";
    return 2;
  }
  std::cout << base << makeLargePanel(options.entries - baseEntries, amplicons, kSeed, baseDomains);
  return std::cout.flush() ? 0 : 1;
}

}  // namespace
}  // namespace tavlo::demo

int main(int argc, char** argv) { return tavlo::demo::run(argc, argv); }
