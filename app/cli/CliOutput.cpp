/*
 * Checks, opens and writes the outputs of a command so that a partial or stopped run leaves older
 * results in place. open() comes before the work: it compares outputs by identity and keeps
 * descriptors for those written in place. Later writes ask destinationFor() where they may go,
 * look for a stop request, then branch to standard output, an in-place stream or an atomically
 * replaced file. Write failures pass through failed(), which clears m_allWritten; a stop sets
 * m_stopped instead. After holdReplacementsUntilFinish(), regular files from writeBytes() gather
 * in m_held until finish() replaces or drops them.
 */
#include "CliOutput.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <system_error>

#include "CliCommon.h"
#include "platform/OutputFile.h"
#include "platform/WholeFileReader.h"
#include "platform/WholePath.h"

namespace tavlo::cli {

namespace {

namespace fs = std::filesystem;

using platform::OutputPathKind;

constexpr std::string_view kStandardOutputClosed = "Cannot write to standard output: it was closed.";

std::string systemReason(int error) { return std::generic_category().message(error); }

// The longest file name `folder` takes; NAME_MAX where it does not say.
std::size_t mostNameBytesIn(const fs::path& folder) {
  // pathconf() answers -1 both for an error and for "no limit", so anything not positive falls
  // back to NAME_MAX. A bare name such as "r.tsv" has an empty parent path, which is asked about
  // as ".".
  const long most = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

// A file met while the outputs are checked: a protected file, or an output that exists.
struct MetFile {
  std::string named;  // "the input demo/x.fastq.gz", "--save r.tavlo"
  bool isProtected = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// An inode number is unique only within its device, so both must match. The first match wins, and
// because open() adds the protected files before any output, a clash with a protected file is the
// one reported.
std::optional<MetFile> sameFileAmong(const std::vector<MetFile>& met, const struct stat& status) {
  for (const MetFile& file : met)
    if (file.device == status.st_dev && file.inode == status.st_ino) return file;
  return std::nullopt;
}

std::string sameFileProblem(const MetFile& earlier, const std::string& output) {
  if (earlier.isProtected) return output + " is " + earlier.named + ": an output may not replace it.";
  return earlier.named + " and " + output + " are the same file: each output needs a file of its own.";
}

}  // namespace

// Only the stem gives way to the limit, so the mark and the extension survive. With a limit of 255
// bytes and the extension ".tavlo", room is 11 + 6 = 17, and a stem of up to 238 bytes is kept
// whole.
fs::path incompletePathFor(const fs::path& target) {
  static constexpr std::string_view kMark = ".incomplete";
  std::string stem = target.stem().string();
  const std::string extension = target.extension().string();
  const std::size_t most = mostNameBytesIn(target.parent_path());
  const std::size_t room = kMark.size() + extension.size();
  if (most > room && stem.size() > most - room) {
    // stem[kept] is the first byte to be dropped. If it is a UTF-8 continuation byte, the cut
    // would split a character, so it moves back to that character's first byte: for a two-byte
    // character at 237 and 238, kept goes from 238 to 237.
    std::size_t kept = most - room;
    while (kept > 0 && (static_cast<unsigned char>(stem[kept]) & 0xC0) == 0x80) --kept;  // whole characters
    stem.resize(kept);
  }
  return target.parent_path() / (stem + std::string(kMark) + extension);
}

// Descriptors from open() live as long as the writer, so several outputs to one FIFO reach its
// reader as one stream. Standard output is closed only when standardOutputFd() reopened it: 1
// belongs to the process, and -1 and -2 are not descriptors.
OutputWriter::~OutputWriter() {
  for (const auto& [target, fd] : m_inPlace) ::close(fd);
  if (m_standardOutput > STDERR_FILENO) ::close(m_standardOutput);
}

// Each output is checked against the protected files and the outputs before it, and the first
// refusal ends the check. Descriptors opened up to then stay in m_inPlace for the destructor to
// close.
bool OutputWriter::open(std::string_view command, const std::vector<NamedOutput>& outputs,
                        const std::vector<ProtectedFile>& protectedFiles) {
  std::vector<MetFile> met;
  for (const ProtectedFile& file : protectedFiles) {
    // A protected file that cannot be examined is skipped, as it has no identity to compare.
    // stat() follows links, so a link to an input counts as that input.
    struct stat status {};
    if (::stat(file.path.c_str(), &status) == 0)
      met.push_back({file.role + " " + file.path.string(), true, status.st_dev, status.st_ino});
  }
  std::vector<std::pair<std::string, fs::path>> notYetMade;  // output named, resolved path
  bool standardOutputMet = false;
  for (const NamedOutput& output : outputs) {
    const std::string named = output.option + " " + output.target;
    if (output.target == "-") {
      // Standard output may take several outputs one after the other; when it goes to a
      // regular file, no other output may replace that file.
      struct stat status {};
      // Only a regular file can clash here, as when the shell sends standard output to r.tsv and
      // --report names r.tsv too. A pipe, a terminal or a closed output is passed over, and
      // standardOutputMet keeps a second "-" from being refused as the same file as the first.
      if (standardOutputMet || standardOutputFd() != STDOUT_FILENO || ::fstat(STDOUT_FILENO, &status) != 0 ||
          !S_ISREG(status.st_mode))
        continue;
      standardOutputMet = true;
      if (const auto earlier = sameFileAmong(met, status)) {
        usageError(command, sameFileProblem(*earlier, named + " (standard output)"));
        return false;
      }
      met.push_back({named + " (standard output)", false, status.st_dev, status.st_ino});
      continue;
    }
    const platform::OutputPathState state = platform::outputPathState(output.target);
    switch (state.kind) {
      case OutputPathKind::inPlace: {
        // The map is keyed by the target as typed: a FIFO named twice is opened once, and both
        // outputs follow each other on one descriptor.
        if (m_inPlace.count(output.target) != 0) break;
        std::string reason;
        const int fd = platform::openInPlace(output.target, reason);
        if (fd < 0) {
          std::cerr << "Cannot write " << output.target << ": " << reason << ".\n";
          return false;
        }
        m_inPlace.emplace(output.target, fd);
        break;
      }
      case OutputPathKind::regularFile: {
        if (const auto earlier = sameFileAmong(met, state.status)) {
          usageError(command, sameFileProblem(*earlier, named));
          return false;
        }
        if (const std::string reason = platform::readOnlyReason(output.target, state.status); !reason.empty()) {
          std::cerr << "Cannot write " << output.target << ": " << reason << ".\n";
          return false;
        }
        met.push_back({named, false, state.status.st_dev, state.status.st_ino});
        break;
      }
      case OutputPathKind::absent: {
        // A file that does not exist has no inode, so its resolved path identifies it. Without
        // this check two outputs could name one new file and the second would replace the first.
        const fs::path resolved = platform::resolvedOutputPath(output.target);
        for (const auto& [earlier, path] : notYetMade) {
          if (path != resolved) continue;
          usageError(command, earlier + " and " + named + " are the same file: each output needs a file of its own.");
          return false;
        }
        notYetMade.emplace_back(named, resolved);
        break;
      }
      case OutputPathKind::directory:
      case OutputPathKind::unknown: break;  // writing it gives the reason, among the other outputs
    }
  }
  return true;
}

// This has to come before the first write, since a file already replaced cannot be taken back.
// Without it m_stopFd stays -1, which stopRequested() reads as "no stop possible".
void OutputWriter::holdReplacementsUntilFinish(int stopFd) {
  m_holdReplacements = true;
  m_stopFd = stopFd;
}

// An empty path tells the caller to skip the output and still return true, so a run with nothing
// analysed adds no write failure of its own.
fs::path OutputWriter::destinationFor(const std::string& target) {
  if (m_outcome == RunOutcome::nothingAnalysed) {
    if (!m_toldNothingWritten) std::cerr << "No patient was analysed: no result was written.\n";
    m_toldNothingWritten = true;
    return {};
  }
  const fs::path path(target);
  std::error_code ec;
  // The error_code overload does not throw: a target that cannot be examined counts as not regular
  // and is tried as given, and the write then meets the reason.
  if (m_outcome == RunOutcome::complete || target == "-" || !fs::is_regular_file(path, ec)) return path;
  const fs::path instead = incompletePathFor(path);
  std::cerr << "Not every patient was analysed: the results went to " << instead.string() << "; " << target
            << " was left as it was.\n";
  return instead;
}

// Returns false so that a caller can report and return in one statement. Nothing sets m_allWritten
// back to true, so one failure decides the whole run.
bool OutputWriter::failed(const std::string& message) {
  std::cerr << message << '\n';
  m_allWritten = false;
  return false;
}

bool OutputWriter::stopRequested() {
  if (m_stopFd < 0) return false;
  // A timeout of 0 makes poll() answer at once. The descriptor is not read here, so the request
  // stays visible to later calls and to writeToStream(), which watches the same one.
  pollfd signalled = {m_stopFd, POLLIN, 0};
  return ::poll(&signalled, 1, 0) > 0 && (signalled.revents & POLLIN) != 0;
}

int OutputWriter::standardOutputFd() {
  // The choice is made once and kept, since reopening for each output would use up a descriptor
  // every time.
  if (m_standardOutput != -2) return m_standardOutput;
  struct stat status {};
  if (::fstat(STDOUT_FILENO, &status) != 0) {
    m_standardOutput = -1;
  } else if (S_ISREG(status.st_mode)) {
    m_standardOutput = STDOUT_FILENO;  // a file never keeps a writer waiting
  } else {
    // A pipe or a terminal: an open file description of this process's own, which may be
    // non-blocking without changing the one it shares with the shell and others.
    const int own = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // If the reopening fails, the shared descriptor is used with its flags untouched.
    m_standardOutput = own >= 0 ? own : STDOUT_FILENO;
  }
  return m_standardOutput;
}

bool OutputWriter::writeText(const std::string& target, std::string_view text) {
  return writeBytes(target, text, {"Cannot write ", ".", false});
}

bool OutputWriter::saveDocument(const std::string& target, const PreparedResultDocument& document) {
  const Wording wording{"The results could not be saved to ", "", true};
  if (document.failure.empty()) {
    const std::string_view bytes(reinterpret_cast<const char*>(document.bytes.data()), document.bytes.size());
    return writeBytes(target, bytes, wording);
  }
  // Asked even though there is nothing to write, so that with no patient analysed the single
  // notice appears and this failure is neither printed nor counted.
  const fs::path path = destinationFor(target);
  if (path.empty()) return true;
  return failed(wording.cannotWritePrefix + wholePath(path).string() + ": " + document.failure);
}

bool OutputWriter::writeBytes(const std::string& target, std::string_view bytes, const Wording& wording) {
  // The destination is settled first, so that the checks and messages below concern the file
  // really written, which may be the ".incomplete" one.
  const fs::path path = destinationFor(target);
  if (path.empty()) return true;
  if (m_stopped || stopRequested()) {
    m_stopped = true;
    return false;
  }
  if (target == "-") return writeToStandardOutput(bytes);
  const fs::path shown = wording.wholePathShown ? wholePath(path) : path;
  // Looked up by the target as typed, the key open() used. A device or FIFO not opened there
  // reaches writeInPlace() with -1 and is opened for this one write.
  const auto held = m_inPlace.find(target);
  if (held != m_inPlace.end()) return writeInPlace(path, shown, held->second, bytes, wording);
  const platform::OutputPathState state = platform::outputPathState(path);
  switch (state.kind) {
    case OutputPathKind::inPlace: return writeInPlace(path, shown, -1, bytes, wording);
    case OutputPathKind::directory:
      return failed(wording.cannotWritePrefix + shown.string() + ": " + systemReason(EISDIR) + wording.afterReason);
    case OutputPathKind::regularFile:
      // Checked again although open() did so: the file may have changed during the run, and an
      // ".incomplete" path was not among those checked.
      if (const std::string reason = platform::readOnlyReason(path, state.status); !reason.empty())
        return failed(wording.cannotWritePrefix + shown.string() + ": " + reason + wording.afterReason);
      break;
    case OutputPathKind::absent:
    case OutputPathKind::unknown: break;
  }
  return writeRegularFile(path, bytes, wording, shown);
}

bool OutputWriter::writeInPlace(const fs::path& path, const fs::path& shown, int heldFd, std::string_view bytes,
                                const Wording& wording) {
  std::string reason;
  const int fd = heldFd >= 0 ? heldFd : platform::openInPlace(path, reason);
  if (fd < 0) return failed(wording.cannotWritePrefix + shown.string() + ": " + reason + wording.afterReason);
  int error = 0;
  const auto result = platform::writeToStream(fd, bytes.data(), bytes.size(), m_stopFd, error);
  // A held descriptor stays open for the next output. The reason for a failure is kept in `error`,
  // as close() may change errno.
  if (heldFd < 0) ::close(fd);
  switch (result) {
    case platform::StreamWriteResult::written: return true;
    case platform::StreamWriteResult::stopped: m_stopped = true; return false;
    case platform::StreamWriteResult::failed: break;
  }
  return failed(wording.cannotWritePrefix + shown.string() + ": " + systemReason(error) + wording.afterReason);
}

bool OutputWriter::writeRegularFile(const fs::path& path, std::string_view bytes, const Wording& wording,
                                    const fs::path& shownPath) {
  auto writer = std::make_unique<platform::AtomicFileWriter>(path);
  writer->keepOwnerAndModeOfReplacedFile();
  if (!writer->open() || !writer->write(bytes.data(), bytes.size()))
    return failed(wording.cannotWritePrefix + shownPath.string() + ": " + writer->failure() + wording.afterReason);
  if (m_holdReplacements) {
    // The writer moves into m_held with its temporary file complete. True means written here, not
    // yet in place: commit() waits for finish() and can still fail.
    m_held.push_back({std::move(writer), path, shownPath, wording});
    return true;
  }
  if (writer->commit()) return true;
  return failed(wording.cannotWritePrefix + shownPath.string() + ": " + writer->failure() + wording.afterReason);
}

bool OutputWriter::writeToStandardOutput(std::string_view bytes) {
  if (m_standardOutputClosed) {
    m_allWritten = false;  // said once already
    return false;
  }
  // What went through std::cout (--info) comes first.
  std::cout.flush();
  // iostreams and stdio have buffers that a write to the descriptor bypasses, so text left in them
  // would come out after these bytes.
  std::fflush(stdout);
  const int fd = standardOutputFd();
  // Preset for the case where standardOutputFd() gives -1 and nothing is tried; it is then
  // reported as closed, like EPIPE from a pipe whose reader has gone.
  int error = EBADF;
  const auto result = fd < 0 ? platform::StreamWriteResult::failed
                             : platform::writeToStream(fd, bytes.data(), bytes.size(), m_stopFd, error);
  switch (result) {
    case platform::StreamWriteResult::written: return true;
    case platform::StreamWriteResult::stopped: m_stopped = true; return false;
    case platform::StreamWriteResult::failed: break;
  }
  if (error == EPIPE || error == EBADF) {
    m_standardOutputClosed = true;
    return failed(std::string(kStandardOutputClosed));
  }
  return failed("Cannot write to standard output: " + systemReason(error) + ".");
}

// The callback writes a named target itself, so holdReplacementsUntilFinish() does not delay it,
// and a "-" target is staged in a temporary folder first.
bool OutputWriter::writeFile(const std::string& target, const FileWriter& write) {
  std::error_code ec;
  const fs::path path = destinationFor(target);
  if (path.empty()) return true;
  if (m_stopped || stopRequested()) {
    m_stopped = true;
    return false;
  }
  std::string message;
  if (target != "-") return write(path, message) || failed(message);
  // Standard output: the writer writes a file of this run's own, whose bytes then go there.
  const fs::path temporaryFolder = std::filesystem::temp_directory_path(ec) / "tavlo-output-XXXXXX";
  std::string folder = temporaryFolder.string();
  // mkdtemp() replaces the X's inside the string, so `folder` holds the real name afterwards. The
  // folder is created for its owner alone.
  if (ec || ::mkdtemp(folder.data()) == nullptr)
    return failed("Cannot write to standard output: " + systemReason(errno) + ".");
  const fs::path staged = fs::path(folder) / "output";
  std::string bytes;
  int error = 0;
  const bool made = write(staged, message);
  const bool read =
      made && platform::readWholeRegularFile(staged, bytes, SIZE_MAX, error) == platform::WholeFileResult::read;
  // Removed before the results are judged, so the failure branches need no cleanup of their own;
  // the bytes are in memory by now.
  fs::remove_all(folder, ec);
  if (!made) return failed(message);
  if (!read) return failed("Cannot write to standard output: " + systemReason(error) + ".");
  return writeToStandardOutput(bytes);
}

// A stop is looked for only before the first replacement, so it cannot leave the files half
// replaced. One failed replacement does not hold back the others, and a write that failed earlier
// also makes the result false.
bool OutputWriter::finish() {
  if (m_stopped || stopRequested()) {
    m_stopped = true;
    m_held.clear();  // every temporary file goes, every target stays
    return false;
  }
  for (HeldFile& held : m_held) {
    // A file made read-only while the run wrote the others keeps what it holds.
    const platform::OutputPathState state = platform::outputPathState(held.path);
    if (state.kind == OutputPathKind::regularFile) {
      if (const std::string reason = platform::readOnlyReason(held.path, state.status); !reason.empty()) {
        failed(held.wording.cannotWritePrefix + held.shownPath.string() + ": " + reason + held.wording.afterReason);
        continue;
      }
    }
    if (!held.writer->commit())
      failed(held.wording.cannotWritePrefix + held.shownPath.string() + ": " + held.writer->failure() +
             held.wording.afterReason);
  }
  m_held.clear();
  return m_allWritten;
}

}  // namespace tavlo::cli
