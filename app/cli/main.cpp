/*
 * Takes the first argument as the command and hands the remaining ones to that command's run
 * function, whose result becomes the exit status. Help and version are answered before that, and a
 * word that matches nothing ends as a usage error, with a near name where one is found.
 */
#include <signal.h>

#include <iostream>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "CliOptions.h"
#include "CliSuggestion.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: tavlo-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  analyze    analyse a patient's FASTQ pair, or every patient of its run directory\n"
    "  show       print the report or summary table of a saved result document\n"
    "  merge      join the patients of several result documents into one\n"
    "  defaults   read and change the preferences\n"
    "  catalogue  check a catalogue file: what an analysis makes of it, and its warnings\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the program's version\n"
    "\n"
    "'tavlo-cli COMMAND --help' describes a command.\n";

constexpr std::string_view kVersion =
    "tavlo-cli (Tavlo) " TAVLO_VERSION "\n"
    "Copyright (C) 2026 The Tavlo developers.\n"
    "Released under the MIT licence.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace tavlo::cli;
  // A reader that goes away (a pipe into head) fails the output it was reading, with a message;
  // the other outputs are still written.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usageError("", "missing command (analyze, show, merge, defaults or catalogue).");
  const std::string command = args.front();
  args.erase(args.begin());
  if (isHelp(command) || command == "help") {
    std::cout << kHelp;
    return kExitSuccess;
  }
  if (command == "--version" || command == "-V") {
    std::cout << kVersion;
    return kExitSuccess;
  }
  // Options are turned away before the commands are compared, so a mistyped one is matched against
  // option names: "--hepl" is one swap from "--help", and 1 * 3 <= 6 letters lets the hint
  // through.
  if (isOption(command))
    return usageError("", "unknown option '" + command + "'" + didYouMean(command, {"--help", "--version"}) + ".");
  try {
    if (command == "analyze") return runAnalyze(args);
    if (command == "show") return runShow(args);
    if (command == "merge") return runMerge(args);
    if (command == "defaults") return runDefaults(args);
    if (command == "catalogue") return runCatalogue(args);
  } catch (const std::bad_alloc&) {
    std::cerr << "tavlo-cli: out of memory.\n";
    return kExitAnalysisFailed;
  } catch (const std::exception& error) {
    std::cerr << "tavlo-cli: the analysis stopped: " << error.what() << ".\n";
    return kExitAnalysisFailed;
  }
  // The hint brings its own leading space, and when it is empty the commands are listed instead.
  // "mrge" is one step from "merge" and gets a hint; "sh" is two steps from "show", and 2 * 3 > 4,
  // so it gets the list.
  if (const std::string hint = didYouMean(command, {"analyze", "show", "merge", "defaults", "catalogue"});
      !hint.empty())
    return usageError("", "unknown command '" + command + "'" + hint + ".");
  return usageError("", "unknown command '" + command + "' (use analyze, show, merge, defaults or catalogue).");
}
