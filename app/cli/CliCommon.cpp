#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "CliCommon.h"
#include "calling/ClipboardReport.h"
#include "calling/MachineReadableOutputs.h"
#include "calling/PreferenceTable.h"
#include "calling/SummaryTable.h"
#include "platform/AtomicFileWriter.h"
#include "platform/PreferencesStore.h"

namespace tavlo::cli {

bool writeOutput(const std::string& target, std::string_view text, std::string& message) {
  if (target == "-") {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    if (!std::cout) {
      message = "Cannot write to standard output.";
      return false;
    }
    return true;
  }
  const std::filesystem::path path(target);
  std::error_code ec;
  // Devices and pipes (e.g. /dev/null, /dev/stdout) are written in place.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && platform::writeAll(fd, text.data(), text.size());
    int savedErrno = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) message = "Cannot write " + target + ": " + std::strerror(savedErrno) + ".";
    return ok;
  }
  std::string reason;
  if (platform::writeFileAtomically(path, text, reason)) return true;
  message = "Cannot write " + target + ": " + reason + ".";
  return false;
}

std::filesystem::path executableDirectory() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : self.parent_path();
}

bool writeReportAndSummary(const std::vector<SummaryForEachPatientPtr>& patients,
                           const std::optional<std::string>& report, const std::optional<std::string>& summary) {
  bool written = true;
  std::string message;
  if (report) {
    std::set<std::size_t> everyPatient;
    for (std::size_t row = 0; row < patients.size(); ++row) everyPatient.insert(everyPatient.end(), row);
    if (!writeOutput(*report, makeClipboardReport(patients, everyPatient), message)) {
      std::cerr << message << '\n';
      written = false;
    }
  }
  if (summary && !writeOutput(*summary, makeSummaryTable(patients), message)) {
    std::cerr << message << '\n';
    written = false;
  }
  return written;
}

std::set<std::string> machineReadableOptionNames() { return {"--json", "--table", "--multiqc"}; }

bool readMachineReadableTargets(const ParsedOptions& options, MachineReadableTargets& targets, std::string& problem) {
  targets = {options.value("--json"), options.value("--table"), options.value("--multiqc")};
  if (targets.multiqc && !targets.multiqc->ends_with("_mqc.json") && !targets.multiqc->ends_with("_mqc.tsv")) {
    problem = "the --multiqc file name must end in _mqc.json or _mqc.tsv.";
    return false;
  }
  return true;
}

bool writeMachineReadableOutputs(const std::vector<SummaryForEachPatientPtr>& patients,
                                 const platform::PlainValue* provenance, const MachineReadableTargets& targets) {
  bool written = true;
  std::string message;
  const auto write = [&](const std::optional<std::string>& target, const auto& makeText) {
    if (target && !writeOutput(*target, makeText(), message)) {
      std::cerr << message << '\n';
      written = false;
    }
  };
  write(targets.json, [&] { return makeRunJson(patients, provenance); });
  write(targets.table, [&] { return makeLongTable(patients); });
  write(targets.multiqc, [&] {
    return makeMultiqcTable(patients, targets.multiqc->ends_with("_mqc.json") ? MultiqcFormat::json : MultiqcFormat::tsv);
  });
  return written;
}

void storeApplicationStartDefaults() {
  auto store = platform::PreferencesStore::standardUserDefaults();
  writeApplicationStartDefaults(store);
}

int usageError(std::string_view command, std::string_view problem) {
  std::cerr << "tavlo-cli";
  if (!command.empty()) std::cerr << ' ' << command;
  std::cerr << ": " << problem << "\nTry 'tavlo-cli " << (command.empty() ? "" : std::string(command) + " ")
            << "--help'.\n";
  return kExitUsage;
}

}  // namespace tavlo::cli
