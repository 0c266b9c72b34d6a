/*
 * Carries a command's output to standard output, a device or a file, and keeps an incomplete run
 * from replacing an older result. Both public write methods first ask destinationFor where the
 * output may go, and an empty path means that skipping it counts as success. Failures pass through
 * failed(), which prints them and clears the flag behind allWritten(), so one failure marks the
 * whole run while later outputs are still tried.
 */
#include "CliOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/AtomicFileWriter.h"

namespace tavlo::cli {

namespace {

namespace fs = std::filesystem;

// Devices and pipes are written in place; a regular file (or nothing yet) atomically.
bool isSpecialFile(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && !fs::is_regular_file(path, ec);
}

// Opens without O_CREAT or O_TRUNC because the target already exists. A directory also comes here,
// and its failed open is reported like any other.
bool writeInPlace(const fs::path& path, std::string_view text, std::string& message) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && platform::writeAll(fd, text.data(), text.size());
  // Saved before close(), which may change errno.
  const int savedErrno = errno;
  if (fd >= 0) ::close(fd);
  if (!ok) message = "Cannot write " + path.string() + ": " + std::strerror(savedErrno) + ".";
  return ok;
}

bool writeToStandardOutput(std::string_view text, std::string& message) {
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushed before the test, since a full disk or closed pipe may show only when the buffer is
  // written out.
  std::cout.flush();
  if (std::cout) return true;
  message = "Cannot write to standard output.";
  return false;
}

}  // namespace

// Only the last extension counts: "res.tar.gz" gives "res.tar.incomplete.gz", and "out" gives
// "out.incomplete".
fs::path incompletePathFor(const fs::path& target) {
  fs::path name = target.stem();
  name += ".incomplete";
  name += target.extension();
  return target.parent_path() / name;
}

fs::path OutputWriter::destinationFor(const std::string& target) {
  if (m_outcome == RunOutcome::nothingAnalysed) {
    if (!m_toldNothingWritten) std::cerr << "No patient was analysed: no result was written.\n";
    m_toldNothingWritten = true;
    return {};
  }
  const fs::path path(target);
  std::error_code ec;
  if (m_outcome == RunOutcome::complete || target == "-" || !fs::is_regular_file(path, ec)) return path;
  const fs::path instead = incompletePathFor(path);
  std::cerr << "Not every patient was analysed: the results went to " << instead.string() << "; " << target
            << " was left as it was.\n";
  return instead;
}

// Returns false so that callers can write "attempt || failed(message)".
bool OutputWriter::failed(const std::string& message) {
  std::cerr << message << '\n';
  m_allWritten = false;
  return false;
}

bool OutputWriter::writeText(const std::string& target, std::string_view text) {
  const fs::path path = destinationFor(target);
  if (path.empty()) return true;
  std::string message;
  if (path == "-") return writeToStandardOutput(text, message) || failed(message);
  if (isSpecialFile(path)) return writeInPlace(path, text, message) || failed(message);
  std::string reason;
  if (platform::writeFileAtomically(path, text, reason)) return true;
  return failed("Cannot write " + path.string() + ": " + reason + ".");
}

bool OutputWriter::writeFile(const std::string& target, const FileWriter& write) {
  const fs::path path = destinationFor(target);
  if (path.empty()) return true;
  std::string message;
  return write(path, message) || failed(message);
}

}  // namespace tavlo::cli
