#include "platform/GrowingFile.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tavlo::platform {

GrowingFile::~GrowingFile() {
  if (m_fd >= 0) ::close(m_fd);
}

namespace {
constexpr std::uint64_t kReleaseStep = std::uint64_t{8} << 20;  // few system calls, little held
}

bool GrowingFile::begin(int fd, bool privateCopy) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return false;
  const std::lock_guard lock(m_mutex);
  m_fd = own;
  m_private = privateCopy;
  return true;
}

void GrowingFile::release(std::uint64_t offset) {
  int fd = -1;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  {
    const std::lock_guard lock(m_mutex);
    if (!m_private || m_fd < 0) return;
    to = std::min(offset, m_size) / kReleaseStep * kReleaseStep;
    if (to <= m_released) return;
    from = m_released;
    m_released = to;
    fd = m_fd;
  }
  // Best effort: a file system without holes keeps the pages until the copy goes.
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(to - from)) != 0) {
    const std::lock_guard lock(m_mutex);
    m_private = false;
  }
}

void GrowingFile::grewTo(std::uint64_t size) {
  {
    const std::lock_guard lock(m_mutex);
    m_size = size;
  }
  m_grew.notify_all();
}

void GrowingFile::end(bool complete) {
  {
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_complete = complete && m_fd >= 0;
  }
  m_grew.notify_all();
}

bool GrowingFile::endedIncomplete() {
  const std::lock_guard lock(m_mutex);
  return m_ended && !m_complete;
}

ssize_t GrowingFile::readAt(std::uint64_t offset, void* buffer, std::size_t size) {
  std::uint64_t written = 0;
  int fd = -1;
  {
    std::unique_lock lock(m_mutex);
    m_grew.wait(lock, [&] { return m_ended || m_size > offset; });
    if (m_ended && !m_complete) {  // what it holds is of no use
      errno = ECANCELED;
      return -1;
    }
    written = m_size;
    fd = m_fd;
  }
  if (written <= offset) return 0;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, written - offset));
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, wanted, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace tavlo::platform
