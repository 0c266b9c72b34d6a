/*
 * Sorts a subcommand's arguments into flags, single values, repeated values and positional
 * arguments. The caller says which names belong to which group, and parseOptions goes through the
 * arguments once, from left to right. It stops at the first error with a message, leaving in
 * `parsed` what it had sorted until then.
 */
#include "CliOptions.h"

#include "CliSuggestion.h"

namespace tavlo::cli {

bool isOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// An option not given yields nullopt, while "--name=" yields an empty string.
std::optional<std::string> ParsedOptions::value(const std::string& option) const {
  auto found = values.find(option);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

// The static empty list gives the returned reference something lasting to refer to when the option
// is absent.
const std::vector<std::string>& ParsedOptions::valuesOf(const std::string& option) const {
  static const std::vector<std::string> kNone;
  auto found = repeated.find(option);
  return found == repeated.end() ? kNone : found->second;
}

bool parseOptions(const std::vector<std::string>& args, const std::set<std::string>& flagNames,
                  const std::set<std::string>& valueNames, ParsedOptions& parsed, std::string& message) {
  return parseOptions(args, flagNames, valueNames, {}, parsed, message);
}

bool parseOptions(const std::vector<std::string>& args, const std::set<std::string>& flagNames,
                  const std::set<std::string>& valueNames, const std::set<std::string>& repeatableNames,
                  ParsedOptions& parsed, std::string& message) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || !isOption(arg)) {
      parsed.positional.push_back(arg);
      continue;
    }
    // Only the first "--" is dropped; a second one is already positional.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Splits at the first '=' only: "--json=a=b" gives the name "--json" and the value "a=b".
    if (auto equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
    }
    if (isHelp(name)) name = "--help";
    // A flag given with a value, such as "--help=x", does not match here and ends as an unknown
    // option.
    if (flagNames.count(name) != 0 && !inlineValue) {
      parsed.flags.insert(name);
    } else if (valueNames.count(name) != 0 || repeatableNames.count(name) != 0) {
      const bool repeatable = repeatableNames.count(name) != 0;
      if (!repeatable && parsed.values.count(name) != 0) {
        message = "the option " + name + " is given twice.";
        return false;
      }
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          message = "the option " + name + " needs a value.";
          return false;
        }
        // The next argument is taken whatever it looks like, so "--save --json" makes "--json" the
        // value of "--save". Advancing i keeps it from being parsed again.
        inlineValue = args[++i];
      }
      if (repeatable) parsed.repeated[name].push_back(*inlineValue);
      else parsed.values[name] = *inlineValue;
    } else {
      std::vector<std::string> known(flagNames.begin(), flagNames.end());
      known.insert(known.end(), valueNames.begin(), valueNames.end());
      known.insert(known.end(), repeatableNames.begin(), repeatableNames.end());
      // The message quotes the argument as typed, but the suggestion is sought by name alone,
      // without any "=value".
      message = "unknown option '" + arg + "'" + didYouMean(name, known) + ".";
      return false;
    }
  }
  return true;
}

}  // namespace tavlo::cli
