/*
 * Runs the show command: reads one saved result document and writes the outputs asked for. Options
 * are parsed first, then defaults are stored and the document is read; only then does OutputWriter
 * check all the targets, before anything is printed. Provenance, report and summary, and the
 * machine-readable files follow in that order, all drawn from the one document in memory. Whatever
 * stops the command before writing gives a usage status, and a failed write shows only in the
 * final status.
 */
#include <filesystem>
#include <iostream>
#include <set>

#include "CliCommon.h"
#include "CliOptions.h"
#include "calling/RunProvenance.h"
#include "document/ResultDocument.h"

namespace tavlo::cli {

namespace {

constexpr std::string_view kShowHelp =
    "Usage: tavlo-cli show [--info] [--report FILE] [--summary FILE] [--json FILE] [--table FILE]\n"
    "                      [--multiqc FILE] [--json-schema N] [--html FILE] FILE.tavlo\n"
    "\n"
    "Opens a saved result document and writes the outputs asked for; FILE '-' is standard\n"
    "output. Without any option the summary table goes to standard output.\n"
    "\n"
    "  --info          print the document's provenance (or \"no provenance recorded\")\n"
    "  --report FILE   write the tab-separated report of every patient\n"
    "  --summary FILE  write the summary table (one line per patient)\n"
    "  --json FILE     write the results as one JSON document, with their provenance\n"
    "  --json-schema N write the JSON in the layout of schema N: 2 (default) or 1, the\n"
    "                  layout before the sample sheet and the quality figures\n"
    "  --table FILE    write the long table: a row per catalogue entry and per result of each\n"
    "                  patient, and one per failed patient\n"
    "  --multiqc FILE  write a MultiQC custom-content table (FILE ends in _mqc.json or _mqc.tsv)\n"
    "  --html FILE     write the run report: one self-contained HTML file with the run's\n"
    "                  identity, every patient's calls and figures, and plots; prints to A4\n"
    "  -h, --help      show this help\n"
    "\n"
    "A FILE that exists is replaced whole and keeps its owner and mode; a device or a FIFO is\n"
    "written in place. A FILE may not be read-only, the document, another output, nor a FIFO\n"
    "that no process reads.\n"
    "\n"
    "Exit status: 0 shown, 1 an output could not be written, 2 usage error, unreadable document\n"
    "or unusable output.\n";

}  // namespace

int runShow(const std::vector<std::string>& args) {
  ParsedOptions options;
  std::string problem;
  std::set<std::string> valueOptions = {"--report", "--summary"};
  valueOptions.merge(machineReadableOptionNames());
  MachineReadableTargets machineReadable;
  // With --help the machine-readable targets are not read, so a mistake in them does not keep the
  // help from being shown. An option parseOptions() refuses is still an error.
  if (!parseOptions(args, {"--help", "--info"}, valueOptions, options, problem) ||
      (!options.has("--help") && !readMachineReadableTargets(options, machineReadable, problem)))
    return usageError("show", problem);
  if (options.has("--help")) {
    std::cout << kShowHelp;
    return kExitSuccess;
  }
  if (options.positional.size() != 1)
    return usageError("show", options.positional.empty() ? "missing FILE.tavlo." : "more than one document given.");
  std::string notStored;
  warnUnlessStored(storeApplicationStartDefaults(notStored), notStored);

  ResultDocumentContents document;
  // An unreadable document ends the command with the start-up defaults already handled but the
  // window-load ones untouched.
  if (!readSavedResultDocument(options.positional.front(), document)) return kExitUsage;
  // The preferences are left as the desktop application leaves them once it shows a document.
  // (Once the start-up defaults were refused, the same reason needs no second line.)
  if (notStored.empty()) warnUnlessStored(storeWindowLoadDefaults(notStored), notStored);

  // A reference into `document`, which therefore has to outlive the writes below.
  const auto& patients = document.summaryForEachPatientMutAr;
  const platform::PlainValue* provenanceTree = document.provenance();
  const bool info = options.has("--info");
  // Complete even when the document records failed patients: they are part of what is shown, so
  // existing targets are replaced and not diverted to an ".incomplete" name.
  OutputWriter output(RunOutcome::complete);
  // The document is passed as a protected file, so `show --json r.tavlo r.tavlo` is refused.
  // Checking before the provenance is printed keeps standard output empty after a refusal.
  if (!output.open("show", namedOutputsOf(options), documentsRead(options.positional))) return kExitUsage;
  // Flushed at once so that the provenance comes before any output sent to "-", which is written
  // to a descriptor and not through std::cout.
  if (info) std::cout << describeProvenance(provenanceTree) << std::flush;
  const auto report = options.value("--report");
  auto summary = options.value("--summary");
  // The summary is the default only when nothing else was asked for; --info alone prints just the
  // provenance.
  if (!report && !summary && !info && !machineReadable.any()) summary = "-";
  writeReportAndSummary(output, patients, report, summary);
  writeMachineReadableOutputs(output, patients, provenanceTree, machineReadable);
  // finish() is not needed, as replacements were not held: each file was put in place when
  // written. One failed output does not stop the others, so the status is taken at the end.
  return output.allWritten() ? kExitSuccess : kExitAnalysisFailed;
}

}  // namespace tavlo::cli
