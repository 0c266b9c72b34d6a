/*
 * Holds the steps that commands share: choosing and writing outputs, storing preference defaults,
 * reading saved documents and reporting usage errors. Output targets are first read and checked,
 * later turned into texts, and handed to the OutputWriter, which the caller owns and finishes.
 * Functions that can fail return false and either fill in a message for the caller or print the
 * reason themselves.
 */
#include <filesystem>
#include <iostream>
#include <set>

#include "CliCommon.h"
#include "CliPreferenceValues.h"
#include "calling/ClipboardReport.h"
#include "calling/MachineReadableOutputs.h"
#include "calling/PreferenceTable.h"
#include "calling/SummaryTable.h"
#include "platform/NumberFormat.h"
#include "platform/PreferencesStore.h"
#include "platform/WholePath.h"
#include "report/RunReportHtml.h"

namespace tavlo::cli {

std::filesystem::path executableDirectory() {
  // /proc/self/exe is Linux's link to the running program. When it cannot be read, the current
  // folder stands in, and the path is empty if that fails too; neither case throws.
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : self.parent_path();
}

void writeReportAndSummary(OutputWriter& output, const std::vector<SummaryForEachPatientPtr>& patients,
                           const std::optional<std::string>& report, const std::optional<std::string>& summary) {
  if (report) {
    std::set<std::size_t> everyPatient;
    // The report takes a set of chosen rows, so all of them are listed: three patients give 0, 1
    // and 2. Rows come in ascending order, so the end is the right hint for each insertion.
    for (std::size_t row = 0; row < patients.size(); ++row) everyPatient.insert(everyPatient.end(), row);
    output.writeText(*report, makeClipboardReport(patients, everyPatient));
  }
  if (summary) output.writeText(*summary, makeSummaryTable(patients));
}

std::set<std::string> machineReadableOptionNames() {
  return {"--json", "--json-schema", "--table", "--multiqc", "--html"};
}

bool readMachineReadableTargets(const ParsedOptions& options, MachineReadableTargets& targets, std::string& problem) {
  // The values go to the fields by position: json, table, multiqc, html. They share one type, so a
  // changed order in the struct would still compile and send outputs to the wrong files.
  // jsonSchema is not named and takes its default.
  targets = {options.value("--json"), options.value("--table"), options.value("--multiqc"), options.value("--html")};
  if (targets.multiqc && !targets.multiqc->ends_with("_mqc.json") && !targets.multiqc->ends_with("_mqc.tsv")) {
    problem = "the --multiqc file name must end in _mqc.json or _mqc.tsv.";
    return false;
  }
  if (const auto schema = options.value("--json-schema")) {
    std::int64_t version = 0;
    // The range is checked on the 64-bit value, which makes the cast to int below lossless.
    if (!parseInteger(*schema, version) || version < kOldestRunJsonSchemaVersion || version > kRunJsonSchemaVersion) {
      problem = "--json-schema takes " + formatLong(kOldestRunJsonSchemaVersion) + " or " +
                formatLong(kRunJsonSchemaVersion) + ", not '" + *schema + "'.";
      return false;
    }
    targets.jsonSchema = static_cast<int>(version);
  }
  return true;
}

void writeMachineReadableOutputs(OutputWriter& output, const std::vector<SummaryForEachPatientPtr>& patients,
                                 const platform::PlainValue* provenance, const MachineReadableTargets& targets) {
  if (targets.json) output.writeText(*targets.json, makeRunJson(patients, provenance, targets.jsonSchema));
  if (targets.table) output.writeText(*targets.table, makeLongTable(patients, provenance));
  if (targets.multiqc) {
    // Any name without the JSON ending is written as TSV, which relies on
    // readMachineReadableTargets having refused other endings.
    const MultiqcFormat format = targets.multiqc->ends_with("_mqc.json") ? MultiqcFormat::json : MultiqcFormat::tsv;
    output.writeText(*targets.multiqc, makeMultiqcTable(patients, format));
  }
  if (targets.html) output.writeText(*targets.html, makeRunReportHtml(patients, provenance));
}

bool storeApplicationStartDefaults(std::string& message) {
  // Opens the user's store afresh for this one call; runAnalyze does not use this way in, as it
  // needs to keep its store under the overlay.
  auto store = platform::PreferencesStore::standardUserDefaults();
  return writeApplicationStartDefaults(store, message);
}

bool storeWindowLoadDefaults(std::string& message) {
  auto store = platform::PreferencesStore::standardUserDefaults();
  return writeWindowLoadDefaults(store, message);
}

void warnUnlessStored(bool stored, const std::string& message) {
  if (!stored) std::cerr << message << '\n';
}

bool readSavedResultDocument(const std::filesystem::path& path, ResultDocumentContents& contents) {
  std::string message;
  if (readResultDocument(wholePath(path), contents, message)) return true;
  std::cerr << message << '\n';
  return false;
}

std::vector<NamedOutput> namedOutputsOf(const ParsedOptions& options) {
  std::vector<NamedOutput> outputs;
  // A new output option has to be added to this list, or it would be written without having been
  // checked against the inputs and the other outputs.
  for (const char* option : {"--save", "--report", "--summary", "--json", "--table", "--multiqc", "--html"})
    if (const auto target = options.value(option)) outputs.push_back({option, *target});
  return outputs;
}

std::vector<ProtectedFile> documentsRead(const std::vector<std::string>& paths) {
  std::vector<ProtectedFile> documents;
  for (const std::string& path : paths) documents.push_back({"the document", path});
  return documents;
}

// Returns kExitUsage so that a caller can report and leave in one statement. An empty command
// gives "tavlo-cli: ..." and points to "tavlo-cli --help", without a stray space.
int usageError(std::string_view command, std::string_view problem) {
  std::cerr << "tavlo-cli";
  if (!command.empty()) std::cerr << ' ' << command;
  std::cerr << ": " << problem << "\nTry 'tavlo-cli " << (command.empty() ? "" : std::string(command) + " ")
            << "--help'.\n";
  return kExitUsage;
}

}  // namespace tavlo::cli
