/*
 * Writes a finished output in the way that suits what its path names. writeOutputFile takes one
 * look through outputPathState and branches on the kind: a device or FIFO is opened by openInPlace
 * and fed by writeToStream, while a regular file must pass readOnlyReason before an
 * AtomicFileWriter replaces it. Failures travel as errno values until they are turned into a
 * reason text.
 */
#include "platform/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/AtomicFileWriter.h"

namespace tavlo::platform {

namespace {

std::string systemReason(int error) { return std::generic_category().message(error); }

// The mask drops the file type bits, so 0100444 gives "0444".
std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Waits until `fd` can take bytes, or `stopFd` (when not -1) is readable. False with `error`
// set, or with `stopped`, when writing is to end.
bool waitForRoom(int fd, int stopFd, bool& stopped, int& error) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
    // Without a stopFd only the first entry is polled; the timeout of -1 waits without limit.
    const int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      error = errno;
      return false;
    }
    // Looked at before the room in `fd`, so that a stop wins when both are ready.
    if (stopFd >= 0 && (fds[1].revents & POLLIN) != 0) {
      stopped = true;
      return false;
    }
    if ((fds[0].revents & POLLNVAL) != 0) {
      error = EBADF;
      return false;
    }
    // POLLERR or POLLHUP: the next write says why.
    return true;
  }
}

}  // namespace

OutputPathState outputPathState(const std::filesystem::path& path) {
  OutputPathState state;
  if (::stat(path.c_str(), &state.status) != 0) {
    state.error = errno;
    // stat follows links, so a symbolic link whose target is missing gives ENOENT and counts as
    // absent.
    state.kind = (errno == ENOENT || errno == ENOTDIR) ? OutputPathKind::absent : OutputPathKind::unknown;
    return state;
  }
  if (S_ISREG(state.status.st_mode))
    state.kind = OutputPathKind::regularFile;
  else if (S_ISDIR(state.status.st_mode))
    state.kind = OutputPathKind::directory;
  else
    state.kind = OutputPathKind::inPlace;
  return state;
}

std::string readOnlyReason(const std::filesystem::path& path, const struct stat& status) {
  const bool noWriteBit = (status.st_mode & 0222) == 0;
  if (noWriteBit) return "the file is read-only (mode " + modeText(status.st_mode) + ")";
  // AT_EACCESS asks for the effective user, the one that writes are checked against, not the real
  // one.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return "";
  if (errno == EACCES) return "this user may not write the file (mode " + modeText(status.st_mode) + ")";
  return systemReason(errno);
}

int openInPlace(const std::filesystem::path& path, std::string& reason) {
  // O_NONBLOCK makes a FIFO without a reader fail with ENXIO instead of waiting for one, and
  // O_NOCTTY keeps a terminal from becoming the controlling one. Without O_CREAT, a path that has
  // vanished since it was looked at is not made anew as a regular file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int error = errno;
  struct stat status {};
  // ENXIO can also come from a device, so the file type decides the wording. The open's errno was
  // saved above because this stat may overwrite it.
  if (error == ENXIO && ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
    reason = "no process reads this FIFO";
  else
    reason = systemReason(error);
  return -1;
}

StreamWriteResult writeToStream(int fd, const void* bytes, std::size_t size, int stopFd, int& error) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) {
    error = errno;
    return StreamWriteResult::failed;
  }
  const bool nonBlocking = (flags & O_NONBLOCK) != 0;
  // With nothing to watch for, a blocking descriptor may simply wait inside the write.
  if (!nonBlocking && stopFd < 0) {
    if (writeAll(fd, bytes, size)) return StreamWriteResult::written;
    error = errno;
    return StreamWriteResult::failed;
  }
  const auto* next = static_cast<const char*>(bytes);
  bool stopped = false;
  while (size > 0) {
    // A blocking descriptor (a standard output shared with others) is only written once it has
    // room, and no more than a pipe takes at once, so that the write itself does not wait.
    if (!nonBlocking && !waitForRoom(fd, stopFd, stopped, error)) break;
    // With a PIPE_BUF of 4096, 10000 bytes go out as 4096, 4096 and 1808. A non-blocking
    // descriptor is offered everything and takes what fits.
    const std::size_t chunk = nonBlocking ? size : std::min<std::size_t>(size, PIPE_BUF);
    const ssize_t written = ::write(fd, next, chunk);
    if (written > 0) {
      next += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // Nothing was taken, so `next` and `size` stay as they are and the same bytes are offered
    // again after the wait.
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitForRoom(fd, stopFd, stopped, error)) break;
      continue;
    }
    // A write that returns 0 sets no errno; EIO stands in for it and ends the loop, which could
    // otherwise spin.
    error = written < 0 ? errno : EIO;
    return StreamWriteResult::failed;
  }
  // Bytes are left over only when waitForRoom ended the loop, by a stop or with `error` set. An
  // empty input skips the loop and counts as written.
  if (stopped) return StreamWriteResult::stopped;
  return size == 0 ? StreamWriteResult::written : StreamWriteResult::failed;
}

bool writeOutputFile(const std::filesystem::path& target, std::string_view bytes, std::string& reason) {
  const OutputPathState state = outputPathState(target);
  switch (state.kind) {
    case OutputPathKind::inPlace: {
      const int fd = openInPlace(target, reason);
      if (fd < 0) return false;
      int error = 0;
      const bool written = writeToStream(fd, bytes.data(), bytes.size(), -1, error) == StreamWriteResult::written;
      // A failed close counts only after a complete write, so that it does not hide the write's
      // own error.
      if (::close(fd) != 0 && written && errno != EINTR) error = errno;
      if (written && error == 0) return true;
      reason = systemReason(error);
      return false;
    }
    case OutputPathKind::directory: reason = systemReason(EISDIR); return false;
    case OutputPathKind::regularFile:
      // Replacing by rename needs write permission on the folder, not on the file, so a read-only
      // file has to be refused here.
      reason = readOnlyReason(target, state.status);
      if (!reason.empty()) return false;
      break;
    case OutputPathKind::absent:
    case OutputPathKind::unknown: break;  // the writer gives the reason
  }
  AtomicFileWriter writer(target);
  writer.keepOwnerAndModeOfReplacedFile();
  if (writer.open() && writer.write(bytes.data(), bytes.size()) && writer.commit()) return true;
  reason = writer.failure();
  return false;
}

std::filesystem::path resolvedOutputPath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::absolute(path, error);
  if (error) return path;
  std::filesystem::path followed = resolved;
  if (!followSymbolicLinks(followed)) return resolved.lexically_normal();
  // weakly_canonical resolves the part of the path that exists and keeps the rest, so an output
  // not yet made can still be compared.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(followed, error);
  return error ? followed.lexically_normal() : canonical;
}

}  // namespace tavlo::platform
