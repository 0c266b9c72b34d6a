#pragma once

#include <string_view>

namespace tavlo {

class WindowController;

// The menu commands of a document window.
enum class MenuCommand {
  copy,
  showErrorLog,
  showThresholds,
  preferences,
  saveResults,
  makeSummaryTable,
  analyze,
  analyzeAll,
  cancel,
  exportReport,        // the clipboard report of the selected patients, into a file
  exportSummaryTable,  // the summary table, into a file
  exportHtmlReport,    // the run report of every patient, one HTML file
  print,               // the results of the selected patients, on a printer or into a PDF
  showOverview,        // every patient of the run at once
};

// The title a menu shows for the command.
std::string_view menuTitle(MenuCommand command);

// Whether a document window's command is enabled, decided by the one that handles it: the
// application (Preferences), the window (Copy, Show Error Log, Show ND1 and ND2 Threshold), the
// document (Save Results, Make Summary Table). The exports follow the command whose text they
// write: Report… and Print… follow Copy, Summary Table… and HTML Report… follow Make Summary Table. Where the handler leaves the answer
// open, Analyze and Analyze All follow the analyze buttons, Cancel is enabled while a job runs, and any other command
// is enabled. The command decides, never the title a menu shows for it.
bool validateMenuCommand(const WindowController& window, MenuCommand command);

}  // namespace tavlo
