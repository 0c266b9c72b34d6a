#include "scan/UnassignedReadsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavlo {

UnassignedReadsFile::UnassignedReadsFile(std::string path) : m_path(std::move(path)) {}

FilePtr UnassignedReadsFile::failed(int error) {
  m_failure = std::strerror(error);
  m_unnamed.reset();
  return nullptr;
}

FilePtr UnassignedReadsFile::open() {
  // Only a regular file (or none) is replaced: a device or a folder there is written or
  // refused in place, never renamed over.
  struct stat status {};
  if (::stat(m_path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    // Opened without waiting, so that a FIFO no process reads fails at once instead of holding
    // the scan; then written as a stream is.
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    const int flags = ::fcntl(fd, F_GETFL);
    FilePtr inPlace(flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "wb") : nullptr);
    if (inPlace) return inPlace;
    const int error = errno;
    ::close(fd);
    return failed(error);
  }
  // Read pairs of a patient, as private as the working copies of the inputs.
  m_unnamed = std::make_unique<platform::AtomicFileWriter>(m_path, platform::AtomicFileWriter::Durability::cacheOnly,
                                                           kUnassignedReadsFileMode);
  if (!m_unnamed->open()) {
    m_failure = m_unnamed->failure();
    m_unnamed.reset();
    return nullptr;
  }
  // A stream of its own over the writer's file, so that closing it leaves the writer's
  // descriptor to name the file.
  const int copy = ::fcntl(m_unnamed->fd(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return failed(errno);
  FilePtr stream(::fdopen(copy, "wb"));
  if (!stream) {
    const int error = errno;
    ::close(copy);
    return failed(error);
  }
  return stream;
}

bool UnassignedReadsFile::keep() {
  m_kept = !m_unnamed || m_unnamed->commit();  // opened in place, it has its name
  if (!m_kept) m_failure = m_unnamed->failure();
  return m_kept;
}

}  // namespace tavlo
