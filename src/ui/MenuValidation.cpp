/*
 * Gives menu commands their titles and decides whether they are enabled. Validation sends a
 * command to the document or the window, or answers for it here. The window may give no answer,
 * and a fallback then decides. The export and print commands have no rule of their own: they ask
 * again as the command they follow, so a change to that one's rule reaches them too.
 */
#include "ui/MenuValidation.h"

#include "document/TavloDocument.h"
#include "ui/WindowController.h"

namespace tavlo {

std::string_view menuTitle(MenuCommand command) {
  switch (command) {
    case MenuCommand::copy: return "Copy";
    case MenuCommand::showErrorLog: return "Show Error Log";
    case MenuCommand::showThresholds: return "Show ND1 and ND2 Threshold";
    case MenuCommand::preferences: return "Preferences…";
    case MenuCommand::saveResults: return "Save Results…";
    case MenuCommand::makeSummaryTable: return "Make Summary Table";
    case MenuCommand::analyze: return "Analyze";
    case MenuCommand::analyzeAll: return "Analyze All";
    case MenuCommand::exportReport: return "Report…";
    case MenuCommand::exportSummaryTable: return "Summary Table…";
    case MenuCommand::exportHtmlReport: return "HTML Report…";
    case MenuCommand::print: return "Print…";
    case MenuCommand::showOverview: return "Run Overview";
    // Leaves the switch for the return below, which also gives a value outside the enumeration a
    // title.
    case MenuCommand::cancel: break;
  }
  return "Cancel";
}

bool validateMenuCommand(const WindowController& window, MenuCommand command) {
  const TavloDocument& document = window.tavloDocument();
  // Without a default case, a compiler can warn when a new command is missing here.
  switch (command) {
    case MenuCommand::preferences: return true;  // the application's: always available
    case MenuCommand::saveResults: return document.validateUserInterfaceItem(DocumentAction::saveTAVLOFile);
    case MenuCommand::makeSummaryTable: return document.validateUserInterfaceItem(DocumentAction::makeSummaryTable);
    // A menu item that stands for a button is available when the button is.
    case MenuCommand::analyze:
    // An answer from the window wins, even a false one; the buttons count just where it gives
    // none.
    case MenuCommand::analyzeAll: return window.validateMenuItem(command).value_or(window.analyzeButtonsEnabled());
    // Cancel stops a running job; with none running it would do nothing.
    case MenuCommand::cancel: return window.validateMenuItem(command).value_or(window.indicator());
    case MenuCommand::exportReport:
    // The second call ends at once, as copy is not passed on to another command.
    case MenuCommand::print: return validateMenuCommand(window, MenuCommand::copy);
    case MenuCommand::exportSummaryTable:
    case MenuCommand::exportHtmlReport: return validateMenuCommand(window, MenuCommand::makeSummaryTable);
    case MenuCommand::showOverview:
    case MenuCommand::copy:
    case MenuCommand::showErrorLog:
    case MenuCommand::showThresholds: break;
  }
  // Reached by the commands that break above; one the window has no answer for is enabled.
  return window.validateMenuItem(command).value_or(true);
}

}  // namespace tavlo
