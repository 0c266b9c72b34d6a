#include "platform/GrowingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tavlo::platform {

namespace {

// Rings given back, for the next copies to take: a job's patients follow one another, each with
// rings of about the same size, and a ring new to the process is paid for in page faults.
// As many as a job has at once: two copies, and four more made ahead.
class RingCache {
 public:
  static RingCache& shared() {
    static RingCache cache;
    return cache;
  }
  // A ring of at least `capacity`, and less than twice it; `capacity` is set to its own.
  // Capacities above a granule are rounded up to whole granules, so that patients of about the
  // same size (a run's, whose estimates differ by a few kilobytes) take one another's rings.
  std::unique_ptr<unsigned char[]> take(std::size_t& capacity) {
    if (capacity > kGranule) capacity = (capacity + kGranule - 1) / kGranule * kGranule;
    {
      const std::lock_guard lock(m_mutex);
      for (auto it = m_rings.begin(); it != m_rings.end(); ++it) {
        if (it->capacity < capacity || it->capacity / 2 >= capacity) continue;
        std::unique_ptr<unsigned char[]> ring = std::move(it->bytes);
        capacity = it->capacity;
        m_rings.erase(it);
        return ring;
      }
    }
    return std::make_unique_for_overwrite<unsigned char[]>(capacity);
  }
  void giveBack(std::unique_ptr<unsigned char[]> ring, std::size_t capacity) noexcept {
    const std::lock_guard lock(m_mutex);
    if (m_rings.size() == kKept) m_rings.erase(m_rings.begin());  // the oldest goes
    try {
      m_rings.push_back({std::move(ring), capacity});
    } catch (...) {  // no room to keep it: it goes
    }
  }

 private:
  static constexpr std::size_t kKept = 6;
  static constexpr std::size_t kGranule = std::size_t{1} << 20;
  struct Ring {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t capacity;
  };
  std::mutex m_mutex;
  std::vector<Ring> m_rings;
};

}  // namespace

GrowingFile::~GrowingFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (m_ring) RingCache::shared().giveBack(std::move(m_ring), m_capacity);
}

bool GrowingFile::begin(int fd) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return false;
  const std::lock_guard lock(m_mutex);
  m_fd = own;
  return true;
}

void GrowingFile::beginRing(std::size_t capacity) {
  capacity = std::max<std::size_t>(1, capacity);
  auto ring = RingCache::shared().take(capacity);
  const std::lock_guard lock(m_mutex);
  m_ring = std::move(ring);
  m_capacity = capacity;
}

void GrowingFile::grewTo(std::uint64_t size) {
  {
    const std::lock_guard lock(m_mutex);
    m_size = size;
  }
  m_grew.notify_all();
}

// The bytes are written without the lock: the writer alone fills the free part of the ring, and
// the reader alone empties the part written, which becomes free only once it is read.
std::span<unsigned char> GrowingFile::ringRoom() {
  std::unique_lock lock(m_mutex);
  m_drained.wait(lock, [&] { return m_left || m_size - m_read < m_capacity; });
  return roomUnderLock();
}

std::span<unsigned char> GrowingFile::ringRoomNow() {
  const std::lock_guard lock(m_mutex);
  return roomUnderLock();
}

std::span<unsigned char> GrowingFile::roomUnderLock() {
  if (m_left) return {m_ring.get(), m_capacity};
  const auto at = static_cast<std::size_t>(m_size % m_capacity);
  const std::size_t free = m_capacity - static_cast<std::size_t>(m_size - m_read);
  return {m_ring.get() + at, std::min(free, m_capacity - at)};
}

void GrowingFile::ringFilled(std::size_t count) {
  if (count == 0) return;
  {
    const std::lock_guard lock(m_mutex);
    if (m_left) return;
    m_size += count;
  }
  m_grew.notify_all();
}

void GrowingFile::end(bool complete) {
  {
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_complete = complete && (m_fd >= 0 || m_ring);
  }
  m_grew.notify_all();
}

void GrowingFile::leave() {
  {
    const std::lock_guard lock(m_mutex);
    m_left = true;
  }
  m_drained.notify_all();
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
  if (m_ring) return readRing(offset, buffer, size);
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, written - offset));
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, wanted, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

ssize_t GrowingFile::readRing(std::uint64_t offset, void* buffer, std::size_t size) {
  std::size_t piece = 0;
  {
    const std::lock_guard lock(m_mutex);
    const std::uint64_t at = offset % m_capacity;
    piece = static_cast<std::size_t>(std::min<std::uint64_t>({size, m_size - offset, m_capacity - at}));
  }
  std::memcpy(buffer, m_ring.get() + offset % m_capacity, piece);
  {
    const std::lock_guard lock(m_mutex);
    m_read = offset + piece;
  }
  m_drained.notify_one();
  return static_cast<ssize_t>(piece);
}

}  // namespace tavlo::platform
