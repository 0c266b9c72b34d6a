#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calling/SummaryForEachPatient.h"

namespace tavlo::cli {

// Exit statuses of tavlo-cli.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitAnalysisFailed = 1;  // also: a preference is not set or cannot be stored
inline constexpr int kExitUsage = 2;           // usage errors, unusable inputs or documents

// Writes `text` to the file named `target` ("-" is standard output). A file is written through
// a temporary file beside it and renamed into place, so a good older file is never left half
// overwritten. False with a message when it cannot be written.
[[nodiscard]] bool writeOutput(const std::string& target, std::string_view text, std::string& message);

// The folder of the running program, where its bundled catalogue is looked for.
std::filesystem::path executableDirectory();
// Writes the report of every patient to `report` and the summary table to `summary`, those
// that are given; messages go to standard error. False when one could not be written.
[[nodiscard]] bool writeReportAndSummary(const std::vector<SummaryForEachPatientPtr>& patients,
                                         const std::optional<std::string>& report,
                                         const std::optional<std::string>& summary);

// Like the desktop application at its start: stores the missing preference defaults. A command
// calls it once its arguments are known to be good, so help and usage errors change nothing.
void storeApplicationStartDefaults();

// Prints "tavlo-cli <command>: <problem>" and a pointer to --help on standard error.
int usageError(std::string_view command, std::string_view problem);

int runAnalyze(const std::vector<std::string>& args);
int runShow(const std::vector<std::string>& args);
int runDefaults(const std::vector<std::string>& args);

}  // namespace tavlo::cli
