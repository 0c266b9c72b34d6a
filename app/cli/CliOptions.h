#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::cli {

// The parsed command line of one subcommand: flags, options with a value
// ("--name VALUE" or "--name=VALUE"), options that may be repeated, each time with a value, and
// positional arguments. "-h" stands for "--help".
struct ParsedOptions {
  std::set<std::string> flags;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> repeated;
  std::vector<std::string> positional;

  bool has(const std::string& flag) const { return flags.count(flag) != 0; }
  std::optional<std::string> value(const std::string& option) const;
  // The values of a repeatable option, in command-line order.
  const std::vector<std::string>& valuesOf(const std::string& option) const;
};

// Whether `arg` is an option: it starts with '-' and is not "-" alone (standard input or output).
bool isOption(std::string_view arg);
// Whether `arg` asks for help: "--help" or its short form "-h".
bool isHelp(std::string_view arg);

// Parses `args` knowing which names are flags and which take a value. Every argument that
// starts with '-' (other than "-" alone, and anything after "--") is an option. False with a
// message naming the offending argument for an unknown option, a missing value or a repeated
// option.
[[nodiscard]] bool parseOptions(const std::vector<std::string>& args, const std::set<std::string>& flagNames,
                                const std::set<std::string>& valueNames, ParsedOptions& parsed,
                                std::string& message);
// The same, with options named in `repeatableNames` that take a value each time they are given.
[[nodiscard]] bool parseOptions(const std::vector<std::string>& args, const std::set<std::string>& flagNames,
                                const std::set<std::string>& valueNames,
                                const std::set<std::string>& repeatableNames, ParsedOptions& parsed,
                                std::string& message);

}  // namespace tavlo::cli
