#include <filesystem>
#include <iostream>

#include "CliCommon.h"
#include "CliOptions.h"
#include "CliWindowView.h"
#include "catalogue/CatalogueReader.h"
#include "document/TavloDocument.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesStore.h"
#include "scan/MainRoutine.h"
#include "ui/WindowController.h"

namespace tavlo::cli {

namespace {

constexpr std::string_view kShowHelp =
    "Usage: tavlo-cli show [--report FILE] [--summary FILE] FILE.tavlo\n"
    "\n"
    "Opens a saved result document and writes the report of every patient (--report) and/or\n"
    "the summary table (--summary); FILE '-' is standard output. Without either option the\n"
    "summary table goes to standard output.\n"
    "\n"
    "  --report FILE   write the tab-separated report of every patient\n"
    "  --summary FILE  write the summary table (one line per patient)\n"
    "  -h, --help      show this help\n"
    "\n"
    "Exit status: 0 shown, 1 an output could not be written, 2 usage error or unreadable document.\n";

}  // namespace

int runShow(const std::vector<std::string>& args) {
  ParsedOptions options;
  std::string problem;
  if (!parseOptions(args, {"--help"}, {"--report", "--summary"}, options, problem)) return usageError("show", problem);
  if (options.has("--help")) {
    std::cout << kShowHelp;
    return kExitSuccess;
  }
  if (options.positional.size() != 1)
    return usageError("show", options.positional.empty() ? "missing FILE.tavlo." : "more than one document given.");
  storeApplicationStartDefaults();

  platform::MainLoop loop;
  CliWindowView view(loop);
  platform::PreferencesStore preferences = platform::PreferencesStore::standardUserDefaults();
  std::string message;
  auto document = TavloDocument::create(loop, preferences, defaultCataloguePath(executableDirectory()), message);
  if (!document) {
    std::cerr << message << '\n';
    return kExitUsage;
  }
  if (!document->readFromURL(options.positional.front(), kResultDocumentTypeName, view)) return kExitUsage;
  makeWindowControllers(*document, view).windowDidLoad();

  const auto& patients = document->mainRoutine().summaryForEachPatientMutAr;
  const auto report = options.value("--report");
  auto summary = options.value("--summary");
  if (!report && !summary) summary = "-";
  const bool written = writeReportAndSummary(patients, report, summary);
  return written ? kExitSuccess : kExitAnalysisFailed;
}

}  // namespace tavlo::cli
