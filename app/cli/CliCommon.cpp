#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "CliCommon.h"

namespace tavlo::cli {

namespace {

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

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
    bool ok = fd >= 0 && writeAll(fd, text);
    int savedErrno = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) message = "Cannot write " + target + ": " + std::strerror(savedErrno) + ".";
    return ok;
  }
  std::string temporary = (path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path()) /
                          ("." + path.filename().string() + ".XXXXXX");
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    message = "Cannot write " + target + ": " + std::strerror(errno) + ".";
    return false;
  }
  // mkstemp creates the file for its owner only; give it the usual mode of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
  int savedErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok) {
    ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    message = "Cannot write " + target + ": " + std::strerror(savedErrno) + ".";
  }
  return ok;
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
