#pragma once

#include <optional>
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
};

// The title a menu shows for the command.
std::string_view menuTitle(MenuCommand command);

// The application's own rule: an item whose title contains "Preferences" is always enabled;
// none for any other title.
std::optional<bool> applicationValidateMenuItem(std::string_view title);

// Whether a document window's command is enabled, decided by the one that handles it: the
// application (Preferences), the window by the item's title (Copy, Show Error Log, Show ND1 and
// ND2 Threshold), the document (Save Results, Make Summary Table). Where the handler leaves the
// answer open, Analyze and Analyze All follow the analyze buttons, Cancel is enabled while a
// job runs, and any other command is enabled. `title` is the item's title without mnemonics.
bool validateMenuCommand(const WindowController& window, MenuCommand command, std::string_view title);

}  // namespace tavlo
