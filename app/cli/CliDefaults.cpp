/*
 * Runs the "defaults" subcommand, which lists, prints, stores and removes shared preferences.
 * Control enters at runDefaults, which deals with help and stray options, stores the application's
 * start defaults and then hands the whole argument list to the function for the action. The action
 * therefore stays at index 0 and KEY is at index 1 in each of them. Writing is limited to keys
 * that knownPreference accepts, while reading and deleting take any KEY that is set. Wrong usage
 * ends through usageError, an unset key or a failed store with kExitAnalysisFailed.
 */
#include <algorithm>
#include <iostream>
#include <set>
#include <string>

#include "CliCommon.h"
#include "CliOptions.h"
#include "CliPreferenceValues.h"
#include "platform/PreferencesStore.h"

namespace tavlo::cli {

namespace {

// The keys and the number range told here are checked by knownPreference and checkValueOfKey, so a
// change to those rules has to be carried into this text.
constexpr std::string_view kDefaultsHelp =
    "Usage: tavlo-cli defaults read [KEY]\n"
    "       tavlo-cli defaults write KEY -bool true|false | -int N | -float X | -string S\n"
    "       tavlo-cli defaults delete KEY\n"
    "\n"
    "Reads and changes the preferences that tavlo-cli and the desktop application share.\n"
    "'read' without KEY lists every stored preference as KEY, kind and value, one per line;\n"
    "with KEY it prints the value alone. Exit status 1 when KEY is not set, or when a value\n"
    "could not be stored.\n"
    "'write' takes only the keys the system reads, and for the keys read as numbers (the two\n"
    "thresholds and the copy number) only a whole number from 1 to 2147483647, as -int N or\n"
    "-string N; anything else is refused with exit status 2:\n"
    "  nD1Threshold                         least informative reads for a somatic DNA call\n"
    "  nD2Threshold                         stored and repaired, used by no call\n"
    "  calculateFalsePositiveRate           give a positive somatic call its false-positive rate\n"
    "  copyNumberOfInternalControl          copy number of the internal control (detection limit)\n"
    "  leaveFileForFailedToBeAssignedReads  keep the unassigned-reads file (only -bool true)\n"
    "  leaveIntermediateFiles               keep a run's working copies (and --work-dir folder)\n"
    "  windowSizeMidi                       the desktop window's smaller layout\n";

int readDefaults(const std::vector<std::string>& args) {
  auto store = platform::PreferencesStore::standardUserDefaults();
  // The count includes the action: one argument lists everything, two name a KEY.
  if (args.size() > 2) return usageError("defaults", "'read' takes at most one KEY.");
  const auto values = store.allValues();
  if (args.size() == 1) {
    for (const auto& [key, value] : values)
      std::cout << key << '\t' << kindFlag(value) << '\t' << valueText(value) << '\n';
    return kExitSuccess;
  }
  const auto value = values.find(args[1]);
  if (value == values.end()) {
    std::cerr << "tavlo-cli defaults: the preference " << args[1] << " is not set.\n";
    return kExitAnalysisFailed;
  }
  std::cout << valueText(value->second) << '\n';
  return kExitSuccess;
}

int writeDefaults(const std::vector<std::string>& args) {
  // The four are action, KEY, kind and value: "write nD1Threshold -int 5" gives args[2] "-int" and
  // args[3] "5".
  if (args.size() != 4) return usageError("defaults", "'write' takes KEY, a kind (-bool, -int, -float, -string) and a value.");
  const std::string& key = args[1];
  const std::string& kind = args[2];
  const std::string& text = args[3];
  std::string problem;
  const preference::Entry* entry = knownPreference(key, problem);
  if (entry == nullptr) return usageError("defaults", problem);
  static const std::set<std::string> kKinds = {"-bool", "-int", "-float", "-string"};
  // Checked before the dash is cut off below, so the parser is handed only "bool", "int", "float"
  // or "string". The dash is put back in front of its message.
  if (!kKinds.contains(kind))
    return usageError("defaults", "unknown kind '" + kind + "' (use -bool, -int, -float or -string).");
  platform::PreferenceValue value;
  if (!parseValueOfKind(kind.substr(1), text, value, problem)) return usageError("defaults", "-" + problem);
  // A value that parses as its kind can still be refused for this key, so this second check gets
  // the entry, the text as typed and the parsed value. The store is reached only when both have
  // passed.
  if (!checkValueOfKey(*entry, text, value, problem)) return usageError("defaults", problem);
  // The store has said on standard error why the value could not be stored.
  return platform::PreferencesStore::standardUserDefaults().setValue(key, value) ? kExitSuccess : kExitAnalysisFailed;
}

int deleteDefaults(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("defaults", "'delete' takes one KEY.");
  auto store = platform::PreferencesStore::standardUserDefaults();
  // Looked up first so that removing an unset key is reported and fails, instead of passing for a
  // removal.
  if (!store.valueForKey(args[1])) {
    std::cerr << "tavlo-cli defaults: the preference " << args[1] << " is not set.\n";
    return kExitAnalysisFailed;
  }
  // The store has said on standard error why the removal could not be stored.
  return store.removeValueForKey(args[1]) ? kExitSuccess : kExitAnalysisFailed;
}

}  // namespace

int runDefaults(const std::vector<std::string>& args) {
  if (args.empty()) return usageError("defaults", "missing action (read, write or delete).");
  // "-h" or "--help" as the action or in KEY's place asks for help; other options are unknown.
  for (std::size_t i = 0; i < std::min<std::size_t>(args.size(), 2); ++i) {
    // Only the first two arguments are tested, because a write has its kind, such as "-int", at
    // index 2, and its value may start with a dash too. The min() keeps a lone action from reading
    // past the end.
    if (isHelp(args[i])) {
      std::cout << kDefaultsHelp;
      return kExitSuccess;
    }
    if (isOption(args[i])) return usageError("defaults", "unknown option '" + args[i] + "'.");
  }
  // Nothing read or written here can be trusted once the store has failed: it is checked
  // (read, then written) before any action.
  if (std::string problem; !storeApplicationStartDefaults(problem)) {
    // Help has already returned by now, so it works even when the store fails. An unknown action
    // is noticed only after this step.
    std::cerr << problem << '\n';
    return kExitAnalysisFailed;
  }
  if (args[0] == "read") return readDefaults(args);
  if (args[0] == "write") return writeDefaults(args);
  if (args[0] == "delete") return deleteDefaults(args);
  return usageError("defaults", "unknown action '" + args[0] + "' (use read, write or delete).");
}

}  // namespace tavlo::cli
