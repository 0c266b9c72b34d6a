#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "CliCommon.h"
#include "platform/AtomicFileWriter.h"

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

std::set<std::size_t> everyRow(std::size_t count) {
  std::set<std::size_t> rows;
  for (std::size_t i = 0; i < count; ++i) rows.insert(rows.end(), i);
  return rows;
}

int usageError(std::string_view command, std::string_view problem) {
  std::cerr << "tavlo-cli";
  if (!command.empty()) std::cerr << ' ' << command;
  std::cerr << ": " << problem << "\nTry 'tavlo-cli " << (command.empty() ? "" : std::string(command) + " ")
            << "--help'.\n";
  return kExitUsage;
}

}  // namespace tavlo::cli
