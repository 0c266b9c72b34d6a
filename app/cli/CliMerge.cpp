/*
 * Runs the "merge" subcommand: reads several saved result documents and writes their patients out
 * as one set of results. The order is fixed: options are parsed, all documents are read and
 * compared, the patients are joined and the provenance is built, and only then are outputs opened
 * and written. Each output gets the same joined patient list. Failures before writing end with
 * kExitUsage, a failed output with kExitAnalysisFailed.
 */
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>

#include "CliCommon.h"
#include "CliMergeInputs.h"
#include "CliOptions.h"
#include "document/ResultDocument.h"
#include "platform/WholePath.h"

namespace tavlo::cli {

namespace {

constexpr std::string_view kMergeHelp =
    "Usage: tavlo-cli merge [--save FILE.tavlo] [--report FILE] [--summary FILE] [--json FILE]\n"
    "                       [--table FILE] [--multiqc FILE] [--json-schema N] [--html FILE]\n"
    "                       DOC.tavlo...\n"
    "\n"
    "Joins the patients of several saved result documents, in the order given, into one: as\n"
    "if they had been analysed one after the other in one document (each patient keeps its own\n"
    "copy of the catalogue; the last patient is the selected one). Every document is read\n"
    "before anything is written; documents made with different catalogues (other domains or\n"
    "entries, in another order or with other sequences) and a document given twice are refused.\n"
    "The joined results record the merge: each document with its own provenance (or its SHA-256\n"
    "where it has none), and the merge's command line and time.\n"
    "\n"
    "  --save FILE     save the joined results as a result document\n"
    "  --report FILE   write the tab-separated report of every patient\n"
    "  --summary FILE  write the summary table (one line per patient)\n"
    "  --json FILE     write the joined results as one JSON document\n"
    "  --json-schema N write the JSON in the layout of schema N: 2 (default) or 1, the\n"
    "                  layout before the sample sheet and the quality figures\n"
    "  --table FILE    write the long table: a row per catalogue entry and per result of each\n"
    "                  patient, and one per failed patient\n"
    "  --multiqc FILE  write a MultiQC custom-content table (FILE ends in _mqc.json or _mqc.tsv)\n"
    "  --html FILE     write the run report of the joined results: one self-contained HTML file\n"
    "  -h, --help      show this help\n"
    "FILE '-' is standard output. Without any output named, the summary table goes to standard\n"
    "output.\n"
    "\n"
    "Exit status: 0 merged, 1 an output could not be written, 2 usage error, unreadable document or\n"
    "documents that cannot be merged.\n";

}  // namespace

int runMerge(const std::vector<std::string>& args) {
  ParsedOptions options;
  std::string problem;
  std::set<std::string> valueOptions = {"--save", "--report", "--summary"};
  // The machine-readable option names come from a shared function, so parseOptions accepts the
  // same names that readMachineReadableTargets later looks up.
  valueOptions.merge(machineReadableOptionNames());
  MachineReadableTargets machineReadable;
  // Parsing errors win over help, so an unknown option next to "--help" is still a usage error.
  // The machine-readable values are not examined when help is asked for.
  if (!parseOptions(args, {"--help"}, valueOptions, options, problem) ||
      (!options.has("--help") && !readMachineReadableTargets(options, machineReadable, problem)))
    return usageError("merge", problem);
  if (options.has("--help")) {
    std::cout << kMergeHelp;
    return kExitSuccess;
  }
  if (options.positional.empty()) return usageError("merge", "missing DOC.tavlo.");
  std::string notStored;
  // Unlike in the defaults command, a failure to store here does not end the run.
  warnUnlessStored(storeApplicationStartDefaults(notStored), notStored);

  std::vector<MergeInput> inputs;
  // The reason is already on standard error, so only the status is returned. No output has been
  // opened at this point.
  if (!readMergeInputs(options.positional, inputs)) return kExitUsage;
  std::vector<SummaryForEachPatientPtr> patients;
  // Documents with 2 and 3 patients give a list of 5, in command-line order, and lastRow 4.
  for (const MergeInput& input : inputs) {
    const auto& records = input.contents.summaryForEachPatientMutAr;
    patients.insert(patients.end(), records.begin(), records.end());
  }
  // As if analysed one after the other: the last patient is the selected one.
  const auto lastRow = static_cast<std::int64_t>(patients.size()) - 1;
  // args starts after the subcommand's name, so both leading words are put back to record the
  // command as a whole.
  std::vector<std::string> commandLine = {"tavlo-cli", "merge"};
  commandLine.insert(commandLine.end(), args.begin(), args.end());
  const platform::PlainValue provenance = mergeProvenance(inputs, commandLine, std::chrono::system_clock::now());

  const auto report = options.value("--report");
  auto summary = options.value("--summary");
  const auto save = options.value("--save");
  // The summary goes to standard output only when nothing else was asked for: with "--json FILE"
  // alone, no summary is written.
  if (!report && !summary && !save && !machineReadable.any()) summary = "-";
  // The joined documents hold analysed patients only: the outputs are those of a complete run.
  OutputWriter output(RunOutcome::complete);
  // Gets the outputs named and the documents read together, and must succeed before any of the
  // writes below.
  if (!output.open("merge", namedOutputsOf(options), documentsRead(options.positional))) return kExitUsage;
  if (save) {
    // Writes to the path the writer hands in, not to *save directly. Row and provenance are those
    // worked out above, so the saved document and the machine-readable outputs record the same
    // merge.
    output.writeFile(*save, [&](const std::filesystem::path& path, std::string& problem) {
      return writeResultDocument(prepareResultDocument(patients, lastRow, &provenance), wholePath(path), problem);
    });
  }
  writeReportAndSummary(output, patients, report, summary);
  writeMachineReadableOutputs(output, patients, &provenance, machineReadable);
  // The write calls above do not stop one another: after one fails the next is still made, and the
  // failure shows in the exit status here.
  return output.allWritten() ? kExitSuccess : kExitAnalysisFailed;
}

}  // namespace tavlo::cli
