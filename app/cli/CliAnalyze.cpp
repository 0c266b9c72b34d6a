#include <filesystem>
#include <iostream>

#include "CliCommon.h"
#include "CliOptions.h"
#include "CliPreferenceValues.h"
#include "CliWindowView.h"
#include "CliWorkingFolder.h"
#include "catalogue/CatalogueReader.h"
#include "document/TavloDocument.h"
#include "platform/MainLoop.h"
#include "platform/OverlayPreferences.h"
#include "platform/PreferencesStore.h"
#include "scan/MainRoutine.h"
#include "ui/WindowController.h"

namespace tavlo::cli {

namespace {

constexpr std::string_view kAnalyzeHelp =
    "Usage: tavlo-cli analyze [--all] [--catalogue FILE] [--save FILE.tavlo] [--report FILE]\n"
    "                         [--summary FILE] [--set KEY=VALUE]... [--work-dir DIR] INPUT\n"
    "\n"
    "Analyses the patient whose read-1 or read-2 FASTQ file (plain or .gz) INPUT is; its partner\n"
    "must lie beside it. With --all, analyses every patient of INPUT's directory one after the\n"
    "other (INPUT may then be the directory itself).\n"
    "\n"
    "  --all             analyse every patient of the run directory\n"
    "  --catalogue FILE  the mutation catalogue (default: the bundled one)\n"
    "  --save FILE       save the results as a result document\n"
    "  --report FILE     write the tab-separated report of every patient\n"
    "  --summary FILE    write the summary table (one line per patient)\n"
    "  --set KEY=VALUE   use VALUE for the preference KEY in this run only, in front of the\n"
    "                    preferences file, which stays as it is (repeatable); VALUE is\n"
    "                    bool:B, int:N, float:X or string:S, or without a prefix the kind the\n"
    "                    key's default has (see 'tavlo-cli defaults --help' for the keys)\n"
    "  --work-dir DIR    make the input copies and unassigned-reads files in a new folder of\n"
    "                    this run inside DIR instead of beside the inputs, which are only read;\n"
    "                    the folder is removed at the end unless leaveIntermediateFiles (all)\n"
    "                    or leaveFileForFailedToBeAssignedReads (those files) keep it\n"
    "  -h, --help        show this help\n"
    "FILE '-' is standard output. Without --report, --summary and --save the summary table goes\n"
    "to standard output.\n"
    "\n"
    "Exit status: 0 every patient analysed, 1 a patient failed or a pair was left out (another\n"
    "pair has its sample number), 2 usage error, unusable catalogue or input.\n";

}  // namespace

int runAnalyze(const std::vector<std::string>& args) {
  ParsedOptions options;
  std::string problem;
  if (!parseOptions(args, {"--all", "--help"}, {"--catalogue", "--save", "--report", "--summary", "--work-dir"},
                    {"--set"}, options, problem))
    return usageError("analyze", problem);
  if (options.has("--help")) {
    std::cout << kAnalyzeHelp;
    return kExitSuccess;
  }
  if (options.positional.size() != 1)
    return usageError("analyze", options.positional.empty() ? "missing INPUT." : "more than one INPUT given.");
  platform::PreferencesStore file = platform::PreferencesStore::standardUserDefaults();
  // The run reads its own settings in front of the file, and its repairs stay with them.
  platform::OverlayPreferences preferences(file);
  for (const std::string& setting : options.valuesOf("--set")) {
    std::string key;
    platform::PreferenceValue value;
    if (!parseRunSetting(setting, key, value, problem)) return usageError("analyze", problem);
    preferences.hold(key, std::move(value));
  }
  storeApplicationStartDefaults();
  const std::filesystem::path input = options.positional.front();
  const bool all = options.has("--all");
  const auto cataloguePath = options.value("--catalogue").value_or(defaultCataloguePath(executableDirectory()));

  platform::MainLoop loop;
  CliWindowView view(loop);
  std::string message;
  std::unique_ptr<RunWorkingFolder> workingFolder;  // outlives the document, whose jobs use it
  auto document = TavloDocument::create(loop, preferences, cataloguePath, message);
  if (!document) {
    std::cerr << message << '\n';
    return kExitUsage;
  }
  std::error_code ec;
  if (all && std::filesystem::is_directory(input, ec)) {
    document->openRunDirectory(input);
  } else if (!document->readFromURL(input, kFastqTypeName, view)) {
    return kExitUsage;
  }
  if (const auto workDir = options.value("--work-dir")) {
    workingFolder = RunWorkingFolder::make(*workDir, preferences, problem);
    if (!workingFolder) return usageError("analyze", problem);
    document->setWorkingDirectory(workingFolder->path());
  }
  WindowController& window = makeWindowControllers(*document, view);
  window.windowDidLoad();
  if (all ? document->analyzeAll() : document->analyze()) loop.run();

  const auto& patients = document->mainRoutine().summaryForEachPatientMutAr;
  if (view.alertShown()) return kExitUsage;
  if (all && patients.empty() && view.failedPatients() == 0) {
    std::cerr << "No patient found in " << document->fastqFileDir() << ".\n";
    return kExitUsage;
  }

  const auto report = options.value("--report");
  auto summary = options.value("--summary");
  const auto save = options.value("--save");
  if (!report && !summary && !save) summary = "-";
  bool written = true;
  if (save && !document->saveTAVLOFile(*save, message)) {
    std::cerr << message << '\n';
    written = false;
  }
  written = writeReportAndSummary(patients, report, summary) && written;
  if (view.failedPatients() > 0 || !written) return kExitAnalysisFailed;
  return kExitSuccess;
}

}  // namespace tavlo::cli
