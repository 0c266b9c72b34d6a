#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <variant>

#include "CliCommon.h"
#include "CliOptions.h"
#include "calling/PreferenceTable.h"
#include "platform/NumberFormat.h"
#include "platform/PreferencesStore.h"

namespace tavlo::cli {

namespace {

constexpr std::string_view kDefaultsHelp =
    "Usage: tavlo-cli defaults read [KEY]\n"
    "       tavlo-cli defaults write KEY -bool true|false | -int N | -float X | -string S\n"
    "       tavlo-cli defaults delete KEY\n"
    "\n"
    "Reads and changes the preferences that tavlo-cli and the desktop application share.\n"
    "'read' without KEY lists every stored preference as KEY, kind and value, one per line;\n"
    "with KEY it prints the value alone. Exit status 1 when KEY is not set, or when a value\n"
    "could not be stored.\n"
    "'write' takes only the keys the system reads:\n"
    "  nD1Threshold                         least informative reads for a somatic DNA call\n"
    "  nD2Threshold                         stored and repaired, used by no call\n"
    "  calculateFalsePositiveRate           give a positive somatic call its false-positive rate\n"
    "  copyNumberOfInternalControl          copy number of the internal control (detection limit)\n"
    "  leaveFileForFailedToBeAssignedReads  keep the unassigned-reads file (only -bool true)\n"
    "  leaveIntermediateFiles               stored, read by nothing\n"
    "  windowSizeMidi                       the desktop window's smaller layout\n";

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Empty when `key` is one the system reads (the preference table's); otherwise the refusal,
// naming the known keys, so that a typo cannot pass silently.
std::string unknownKeyProblem(const std::string& key) {
  std::string known;
  std::string_view sameButCase;
  for (const preference::Entry* entry : preference::kEntries) {
    const std::string_view candidate = entry->key;
    if (candidate == key) return "";
    if (sameIgnoringCase(candidate, key)) sameButCase = candidate;
    known += (known.empty() ? "" : ", ") + std::string(candidate);
  }
  std::string problem = "unknown preference key '" + key + "'";
  if (!sameButCase.empty()) problem += " (did you mean " + std::string(sameButCase) + "?)";
  return problem + "; the known keys are " + known + ".";
}

std::string kindFlag(const platform::PreferenceValue& value) {
  switch (value.index()) {
    case 0: return "-bool";
    case 1: return "-int";
    case 2: return "-float";
    default: return "-string";
  }
}

std::string valueText(const platform::PreferenceValue& value) {
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (const auto* i = std::get_if<std::int64_t>(&value)) return formatLong(*i);
  if (const double* d = std::get_if<double>(&value)) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
    return std::string(buffer, result.ptr);
  }
  return std::get<std::string>(value);
}

bool parseInteger(const std::string& text, std::int64_t& value) {
  const char* begin = text.data();
  if (!text.empty() && text.front() == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && begin != end;
}

bool parseReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  // The C locale's decimal point, whatever the user's locale says.
  locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  char* end = nullptr;
  errno = 0;
  value = strtod_l(text.c_str(), &end, cLocale);
  freelocale(cLocale);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

int readDefaults(const std::vector<std::string>& args) {
  auto store = platform::PreferencesStore::standardUserDefaults();
  if (args.size() == 1) {
    for (const auto& [key, value] : store.allValues())
      std::cout << key << '\t' << kindFlag(value) << '\t' << valueText(value) << '\n';
    return kExitSuccess;
  }
  if (args.size() != 2) return usageError("defaults", "'read' takes at most one KEY.");
  auto value = store.valueForKey(args[1]);
  if (!value) {
    std::cerr << "tavlo-cli defaults: the preference " << args[1] << " is not set.\n";
    return kExitAnalysisFailed;
  }
  std::cout << valueText(*value) << '\n';
  return kExitSuccess;
}

int writeDefaults(const std::vector<std::string>& args) {
  if (args.size() != 4) return usageError("defaults", "'write' takes KEY, a kind (-bool, -int, -float, -string) and a value.");
  const std::string& key = args[1];
  const std::string& kind = args[2];
  const std::string& text = args[3];
  if (auto problem = unknownKeyProblem(key); !problem.empty()) return usageError("defaults", problem);
  platform::PreferenceValue value;
  if (kind == "-bool") {
    if (text != "true" && text != "false") return usageError("defaults", "-bool takes true or false, not '" + text + "'.");
    value = text == "true";
  } else if (kind == "-int") {
    std::int64_t number = 0;
    if (!parseInteger(text, number)) return usageError("defaults", "-int takes a whole number, not '" + text + "'.");
    value = number;
  } else if (kind == "-float") {
    double number = 0;
    if (!parseReal(text, number)) return usageError("defaults", "-float takes a number, not '" + text + "'.");
    value = number;
  } else if (kind == "-string") {
    value = text;
  } else {
    return usageError("defaults", "unknown kind '" + kind + "' (use -bool, -int, -float or -string).");
  }
  // The store has said on standard error why the value could not be stored.
  return platform::PreferencesStore::standardUserDefaults().setValue(key, value) ? kExitSuccess : kExitAnalysisFailed;
}

int deleteDefaults(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("defaults", "'delete' takes one KEY.");
  auto store = platform::PreferencesStore::standardUserDefaults();
  if (!store.valueForKey(args[1])) {
    std::cerr << "tavlo-cli defaults: the preference " << args[1] << " is not set.\n";
    return kExitAnalysisFailed;
  }
  return store.removeValueForKey(args[1]) ? kExitSuccess : kExitAnalysisFailed;
}

}  // namespace

int runDefaults(const std::vector<std::string>& args) {
  if (args.empty()) return usageError("defaults", "missing action (read, write or delete).");
  // "-h" or "--help" as the action or in KEY's place asks for help; other options are unknown.
  for (std::size_t i = 0; i < std::min<std::size_t>(args.size(), 2); ++i) {
    if (isHelp(args[i])) {
      std::cout << kDefaultsHelp;
      return kExitSuccess;
    }
    if (isOption(args[i])) return usageError("defaults", "unknown option '" + args[i] + "'.");
  }
  storeApplicationStartDefaults();
  if (args[0] == "read") return readDefaults(args);
  if (args[0] == "write") return writeDefaults(args);
  if (args[0] == "delete") return deleteDefaults(args);
  return usageError("defaults", "unknown action '" + args[0] + "' (use read, write or delete).");
}

}  // namespace tavlo::cli
