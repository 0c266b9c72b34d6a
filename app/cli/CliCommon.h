#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CliOptions.h"
#include "CliOutput.h"
#include "calling/MachineReadableOutputs.h"
#include "calling/SummaryForEachPatient.h"
#include "document/ResultDocument.h"
#include "platform/PlainValue.h"

namespace tavlo::cli {

// Exit statuses of tavlo-cli.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitAnalysisFailed = 1;  // also: a preference is not set or cannot be stored,
                                               // a catalogue checked has warnings
inline constexpr int kExitUsage = 2;           // usage errors, unusable inputs or documents

// The folder of the running program, where its bundled catalogue is looked for.
std::filesystem::path executableDirectory();
// Writes the report of every patient to `report` and the summary table to `summary`, those
// that are given, through `output`.
void writeReportAndSummary(OutputWriter& output, const std::vector<SummaryForEachPatientPtr>& patients,
                           const std::optional<std::string>& report, const std::optional<std::string>& summary);

// The outputs made from the records and the run's provenance a command was asked for: --json,
// --table, --multiqc and the HTML report, --html.
struct MachineReadableTargets {
  std::optional<std::string> json;
  std::optional<std::string> table;
  std::optional<std::string> multiqc;
  std::optional<std::string> html;
  int jsonSchema = kRunJsonSchemaVersion;  // --json-schema: the layout the JSON is written in

  bool any() const { return json || table || multiqc || html; }
};
// The value options of MachineReadableTargets, for a command's parser.
std::set<std::string> machineReadableOptionNames();
// Takes the targets from the parsed options. False with a usage problem when the --multiqc file
// name ends in neither "_mqc.json" nor "_mqc.tsv" (MultiQC finds its input by that ending), or
// --json-schema names no layout the JSON can be written in.
[[nodiscard]] bool readMachineReadableTargets(const ParsedOptions& options, MachineReadableTargets& targets,
                                              std::string& problem);
// Writes each output that is asked for from the records and the run's provenance (none for a
// document saved without one), through `output`.
void writeMachineReadableOutputs(OutputWriter& output, const std::vector<SummaryForEachPatientPtr>& patients,
                                 const platform::PlainValue* provenance, const MachineReadableTargets& targets);

// Like the desktop application at its start: stores the missing preference defaults. A command
// calls it once its arguments are known to be good, so help and usage errors change nothing.
// False, with the store's one-line message, when they could not be stored.
[[nodiscard]] bool storeApplicationStartDefaults(std::string& message);

// Like a document window once it has loaded: stores the missing defaults written then.
[[nodiscard]] bool storeWindowLoadDefaults(std::string& message);

// For a command whose work needs no preference: says on standard error why the defaults could
// not be stored, and goes on.
void warnUnlessStored(bool stored, const std::string& message);

// Reads the saved result document at `path`, made whole as a document names the file it opens.
// False, with the reason on standard error, when it is no readable result document.
[[nodiscard]] bool readSavedResultDocument(const std::filesystem::path& path, ResultDocumentContents& contents);

// The outputs a command was asked for, as OutputWriter::open() checks them: --save, --report,
// --summary, --json, --table, --multiqc and --html, those given, in this order.
std::vector<NamedOutput> namedOutputsOf(const ParsedOptions& options);
// The result documents a command reads, which no output may replace.
std::vector<ProtectedFile> documentsRead(const std::vector<std::string>& paths);

// Prints "tavlo-cli <command>: <problem>" and a pointer to --help on standard error.
int usageError(std::string_view command, std::string_view problem);

int runAnalyze(const std::vector<std::string>& args);
int runShow(const std::vector<std::string>& args);
int runMerge(const std::vector<std::string>& args);
int runDefaults(const std::vector<std::string>& args);
int runCatalogue(const std::vector<std::string>& args);

}  // namespace tavlo::cli
