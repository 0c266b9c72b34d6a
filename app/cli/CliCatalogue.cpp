/*
 * Shows what an analysis would make of a catalogue file without running one. The first argument
 * names the action, and the rest is parsed as a command line of its own. The catalogue is read
 * first, then checked for warnings and then printed, so a refused file puts nothing on standard
 * output. The warnings come last and decide between exit status 0 and 1.
 */
#include <algorithm>
#include <cstddef>
#include <iostream>
#include <string>

#include "CliCommon.h"
#include "CliOptions.h"
#include "calling/CatalogueRanges.h"
#include "catalogue/CatalogueReader.h"
#include "platform/NumberFormat.h"

namespace tavlo::cli {

namespace {

constexpr std::string_view kCatalogueHelp =
    "Usage: tavlo-cli catalogue check FILE\n"
    "\n"
    "Reads FILE as an analysis reads its catalogue and prints what it made of it: every domain\n"
    "with its type and number of entries, every entry with its strands and the core searched\n"
    "for in the reads (and the wildcards the core holds), then the catalogue's warnings. Check a\n"
    "new panel with it before a run.\n"
    "\n"
    "  -h, --help  show this help\n"
    "\n"
    "Exit status: 0 usable, without a warning, 1 usable, with warnings, 2 usage error or\n"
    "refused catalogue (the reason on standard error).\n";

constexpr std::string_view kColumnGap = "  ";

// The min keeps the subtraction from wrapping below zero: text longer than the width comes back
// uncut and without spaces. "ab" at width 5 gets three spaces. Widths are counted in bytes.
std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - std::min(width, text.size()), ' ');
}

// Only a count of exactly 1 takes the singular, so 0 gives "0 entries".
std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return formatLong(static_cast<std::int64_t>(count)) + " " + std::string(count == 1 ? one : many);
}

// The characters of `core` other than A, C, G and T, each once, in the order they first occur:
// the reason the core is searched with the ambiguity rule.
std::string wildcardsOf(const std::string& core) {
  // Collects each character once: "ANGNR" gives "NR" here, and the second loop spaces it out to "N
  // R". The comparison is with capitals, so a lower-case base would be listed as well.
  std::string found;
  for (const char c : core)
    if (c != 'A' && c != 'C' && c != 'G' && c != 'T' && found.find(c) == std::string::npos) found += c;
  std::string listed;
  for (const char c : found) listed += (listed.empty() ? "" : " ") + std::string(1, c);
  return listed;
}

void printDomains(const MutDomainList& domains) {
  // The widths are taken over the entries of all domains in a first pass, so that the columns line
  // up from one domain to the next.
  std::size_t nameWidth = 0;
  std::size_t strandsWidth = 0;
  for (const MutDomainPtr& domain : domains)
    for (const MutationPtr& entry : domain->mutationMutAr) {
      nameWidth = std::max(nameWidth, entry->name.size());
      strandsWidth = std::max(strandsWidth, entry->strandRequiredToRead.size());
    }
  for (const MutDomainPtr& domain : domains) {
    std::cout << domain->name << " (" << (domain->type.empty() ? "no type" : domain->type)
              << (domain->canStopSearchIfMatched ? ", stops the search" : "")
              << "): " << plural(domain->mutationMutAr.size(), "entry", "entries") << '\n';
    for (const MutationPtr& entry : domain->mutationMutAr) {
      std::cout << kColumnGap << padded(entry->name, nameWidth) << kColumnGap
                << padded(entry->strandRequiredToRead, strandsWidth) << kColumnGap
                << (entry->coreSeq.empty() ? "(empty core: fits every read pair)" : entry->coreSeq);
      // The entry's own flag decides whether wildcards are told; the core is searched for them
      // only to list them.
      if (entry->coreSeqContainsWildCard) std::cout << kColumnGap << "wildcards " << wildcardsOf(entry->coreSeq);
      std::cout << '\n';
    }
  }
}

// A catalogue with warnings ends with kExitAnalysisFailed, which is 1, though nothing was
// analysed: a script can tell it from a refused one, which gives 2.
int checkCatalogue(const std::vector<std::string>& args) {
  ParsedOptions options;
  std::string problem;
  if (!parseOptions(args, {"--help"}, {}, options, problem)) return usageError("catalogue", problem);
  if (options.has("--help")) {
    std::cout << kCatalogueHelp;
    return kExitSuccess;
  }
  if (options.positional.size() != 1)
    return usageError("catalogue", options.positional.empty() ? "missing FILE." : "more than one FILE given.");

  // What an analysis reads and warns of, the same way.
  std::string message;
  const auto catalogue = readCatalogue(options.positional.front(), message);
  if (!catalogue) {
    std::cerr << message << '\n';
    return kExitUsage;
  }
  // Warnings are worked out before anything is printed but shown after the domains, where a long
  // list does not push them out of sight.
  const std::vector<std::string> warnings = catalogueRangeWarnings(catalogue->mutDomains);
  std::size_t entries = 0;
  for (const MutDomainPtr& domain : catalogue->mutDomains) entries += domain->mutationMutAr.size();
  std::cout << "Catalogue " << catalogue->path.string() << ": "
            << plural(catalogue->mutDomains.size(), "domain", "domains") << ", "
            << plural(entries, "entry", "entries") << ".\n\n";
  printDomains(catalogue->mutDomains);
  std::cout << '\n';
  if (warnings.empty()) {
    std::cout << "No warnings: the catalogue is usable.\n";
    return kExitSuccess;
  }
  std::cout << plural(warnings.size(), "warning", "warnings") << ":\n";
  // No line break is added, so each warning has to bring its own.
  for (const std::string& warning : warnings) std::cout << warning;
  return kExitAnalysisFailed;
}

}  // namespace

int runCatalogue(const std::vector<std::string>& args) {
  if (args.empty()) return usageError("catalogue", "missing action (check).");
  // Catches the help asked for in place of an action; "catalogue check --help" is answered by the
  // parser in checkCatalogue.
  if (isHelp(args.front())) {
    std::cout << kCatalogueHelp;
    return kExitSuccess;
  }
  if (args.front() != "check") return usageError("catalogue", "unknown action '" + args.front() + "' (use check).");
  // Drops the action's name. The list is known not to be empty here, so begin() + 1 is valid.
  return checkCatalogue(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace tavlo::cli
