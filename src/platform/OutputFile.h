#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavlo::platform {

// How an output is written depends on what its path names when it is written:
// - nothing yet: a new file, made atomically (AtomicFileWriter);
// - a regular file (or a symbolic link to one): replaced atomically, the new file keeping the
//   owner (where this user may give it) and the permission bits of the old one; a file this
//   user may not write (a read-only one) is refused and left as it is;
// - anything else (a device such as /dev/null, a FIFO, a terminal): written in place, opened
//   without waiting, never renamed over: a FIFO that no process reads is refused at once.
enum class OutputPathKind {
  absent,       // nothing there yet (the folder may be missing too)
  regularFile,  // a regular file, or a symbolic link to one
  inPlace,      // a device, a FIFO or another file that is not regular
  directory,    // a folder: it cannot be written
  unknown,      // stat() failed otherwise (`error` says why)
};

struct OutputPathState {
  OutputPathKind kind = OutputPathKind::absent;
  struct stat status {};  // symbolic links followed; meaningful unless absent or unknown
  int error = 0;
};

// What `path` names now, symbolic links followed.
OutputPathState outputPathState(const std::filesystem::path& path);

// Why this process may not replace the regular file `path` of status `status`: "the file is
// read-only (mode 0444)", "Permission denied", "Read-only file system"; empty when it may. A
// file without any write permission bit counts as read-only for the superuser too, who could
// otherwise replace anything.
std::string readOnlyReason(const std::filesystem::path& path, const struct stat& status);

// Opens the non-regular file `path` (a device, a FIFO) for writing in place without waiting for
// a reader; the descriptor stays non-blocking. -1 with the reason when it cannot be, for a FIFO
// that no process reads: "no process reads this FIFO".
int openInPlace(const std::filesystem::path& path, std::string& reason);

// What writeToStream() came to.
enum class StreamWriteResult { written, failed, stopped };

// Writes every byte to `fd`, which may be non-blocking, waiting with poll() while the reader
// lags. Stops, with part of the bytes written, as soon as `stopFd` (when not -1) is readable.
// On failed, `error` is the errno (EPIPE: the reader went away).
StreamWriteResult writeToStream(int fd, const void* bytes, std::size_t size, int stopFd, int& error);

// Writes `bytes` to the output `target` as the kinds above say; false with the reason. A
// regular file is flushed to disk before it replaces the old one.
[[nodiscard]] bool writeOutputFile(const std::filesystem::path& target, std::string_view bytes, std::string& reason);

// The path `path` resolves to once the symbolic links of its last component are followed (as a
// writer does) and its folder is made canonical, for telling whether two outputs that do not
// exist yet would be one file. `path` itself (made absolute) when that fails.
std::filesystem::path resolvedOutputPath(const std::filesystem::path& path);

}  // namespace tavlo::platform
