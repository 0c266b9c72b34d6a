/*
 * Cuts a file into lines from a fixed buffer, in which the bytes from m_pos up to m_end are still
 * unread. Opening resets that window, the reading methods consume it, and it is refilled from the
 * descriptor once empty. End of input or a read error stops refilling until the next open.
 */
#include "platform/LineReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/RegularFile.h"

namespace tavlo {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;  // 1 MiB: few system calls, small next to a batch
}

LineReader::~LineReader() { close(); }

bool LineReader::open(const std::filesystem::path& path) {
  close();
  const platform::RegularFileOpening opening = platform::openRegularFileForReading(path);
  m_notRegularFile = opening.notRegular;
  if (opening.fd < 0) {
    errno = opening.error;
    return false;
  }
  m_fd = opening.fd;
  if (!m_buffer) m_buffer = std::make_unique<char[]>(kBufferSize);
  m_pos = m_end = 0;
  m_atEnd = false;
  m_readError = 0;
  return true;
}

void LineReader::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_pos = m_end = 0;
}

// Call only with an empty window, since the buffer is overwritten.
bool LineReader::refill() {
  if (m_atEnd || m_fd < 0) return false;
  m_pos = m_end = 0;
  for (;;) {
    ssize_t got = ::read(m_fd, m_buffer.get(), kBufferSize);
    if (got > 0) {
      m_end = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) m_readError = errno;
    m_atEnd = true;
    return false;
  }
}

int LineReader::peekChar() {
  if (m_pos == m_end && !refill()) return -1;
  // The cast keeps byte 0xFF at 255, distinct from the -1 for no more input.
  return static_cast<unsigned char>(m_buffer[m_pos]);
}

bool LineReader::readLineWithLimit(std::string& line, int limit) {
  line.clear();
  if (limit < 1) return false;
  const auto max = static_cast<std::size_t>(limit);
  for (;;) {
    if (m_pos == m_end && !refill()) return !line.empty();
    const char* start = m_buffer.get() + m_pos;
    // Never zero, as a full line has already returned. With limit 5, "abcd\n" is a line, but
    // "abcde\n" returns false with "abcde" in `line` and the LF left unread.
    const std::size_t span = std::min(m_end - m_pos, max - line.size());
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', span));
    const std::size_t scanned = lf ? static_cast<std::size_t>(lf - start) : span;
    const auto* cr = static_cast<const char*>(std::memchr(start, '\r', scanned));
    if (cr) {
      line.append(start, static_cast<std::size_t>(cr - start));
      m_pos += static_cast<std::size_t>(cr - start) + 1;
      // The CR may be the buffer's last byte, so peeking may refill; the text before it is already
      // copied.
      const int next = peekChar();
      if (next == '\n') {
        ++m_pos;
        return true;
      }
      if (next < 0) return !line.empty();
      return true;
    }
    if (lf) {
      line.append(start, scanned);
      m_pos += scanned + 1;
      return true;
    }
    line.append(start, span);
    m_pos += span;
    if (line.size() >= max) return false;
  }
}

bool LineReader::holdsFurtherNonEmptyLine() {
  for (;;) {
    if (m_pos == m_end && !refill()) return false;
    for (; m_pos < m_end; ++m_pos) {
      const char c = m_buffer[m_pos];
      if (c != '\n' && c != '\r') return true;
    }
  }
}

}  // namespace tavlo
