/*
 * Feeds a regular file through one buffer to a LineSplitter. The bytes from m_pos to m_end are
 * read but not yet consumed; refill replaces them once they are used up, and the splitter keeps
 * its state across refills. A file must be opened before lines are read, since open allocates the
 * buffer.
 */
#include "platform/LineReader.h"

#include <unistd.h>

#include <cerrno>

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
  m_lines.reset();
  m_atEnd = false;
  m_readError = 0;
  return true;
}

// The end and error marks stay, so hadReadError still answers after closing.
void LineReader::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_pos = m_end = 0;
  m_lines.reset();
}

bool LineReader::refill() {
  if (m_atEnd || m_fd < 0) return false;
  m_pos = m_end = 0;
  for (;;) {
    ssize_t got = ::read(m_fd, m_buffer.get(), kBufferSize);
    if (got > 0) {
      m_end = static_cast<std::size_t>(got);
      // Digested on arrival, so readToEnd may drop buffered bytes.
      if (m_digest != nullptr) m_digest->update(std::string_view(m_buffer.get(), m_end));
      return true;
    }
    // A signal interrupting the call is no input error.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) m_readError = errno;
    m_atEnd = true;
    return false;
  }
}

bool LineReader::readLineWithLimit(std::string& line, int limit) {
  line.clear();
  for (;;) {
    const char* start = m_buffer.get() + m_pos;
    const platform::LineSplitter::Step step = m_lines.scanLine(start, m_end - m_pos, platform::lineLimit(limit));
    // Appends because a line may span several buffers.
    if (step.characters != 0) line.append(start, step.characters);
    m_pos += step.taken;
    if (step.stop != platform::LineSplitter::Stop::more) return step.stop == platform::LineSplitter::Stop::line;
    if (!refill()) return m_lines.endAtInputEnd();
  }
}

bool LineReader::readToEnd() {
  while (refill()) {
  }
  return !hadReadError();
}

bool LineReader::holdsFurtherNonEmptyLine() {
  for (;;) {
    if (m_pos == m_end && !refill()) return false;
    // Takes line ends only; the first other byte stays for the next read.
    m_pos += m_lines.skipLineEnds(m_buffer.get() + m_pos, m_end - m_pos);
    if (m_pos < m_end) return true;
  }
}

}  // namespace tavlo
