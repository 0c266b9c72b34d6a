#include "scan/RecordCutter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/RegularFile.h"

namespace tavlo {

namespace {
// Read straight into the chunk's text; what a read brings beyond the chunk's last line is
// carried to the next one. Small enough for that to stay a small part of a batch of 1000
// records, and for the bytes to be counted while still in the cache.
constexpr std::size_t kReadSize = 1 << 16;
constexpr std::size_t kLeastRead = 1 << 12;  // a text with less room left grows by kReadSize
constexpr auto kLimit = static_cast<std::size_t>(kFastqLineLimit);
}  // namespace

RecordCutter::~RecordCutter() { close(); }

bool RecordCutter::open(const std::filesystem::path& path) {
  close();
  const platform::RegularFileOpening opening = platform::openRegularFileForReading(path);
  if (opening.fd < 0) {
    errno = opening.error;
    return false;
  }
  m_fd = opening.fd;
  start();
  return true;
}

void RecordCutter::follow(platform::GrowingFile& copy) {
  close();
  m_growing = &copy;
  m_offset = 0;
  start();
}

void RecordCutter::start() {
  m_carry.clear();
  m_data = nullptr;
  m_pos = m_end = 0;
  m_lines.reset();
  m_atEnd = false;
  m_readError = 0;
}

void RecordCutter::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (m_growing != nullptr) m_growing->leave();  // a copy in memory no longer waits for this reader
  m_growing = nullptr;
  m_carry.clear();
  m_pos = m_end = 0;
  m_lines.reset();
}

ssize_t RecordCutter::readBlock(char* into, std::size_t size) {
  if (m_growing == nullptr) return ::read(m_fd, into, size);
  const ssize_t got = m_growing->readAt(m_offset, into, size);
  if (got > 0) m_offset += static_cast<std::uint64_t>(got);
  return got;
}

// Reads the next block after the bytes already in the chunk's text (all of them cut), into the
// room the text has; the text's size is only its room until cut() ends. A text short of room
// grows by one read, exactly: a string's own growth would double it, and the texts of all the
// batches in flight are most of a scan's memory.
bool RecordCutter::refill(FastqChunk& chunk) {
  if (m_atEnd || (m_fd < 0 && m_growing == nullptr)) return false;
  if (chunk.text.capacity() - m_end < kLeastRead) {
    std::string grown;
    grown.reserve(m_end + kReadSize);
    grown.assign(m_data, m_end);
    chunk.text.swap(grown);
  }
  const std::size_t size = std::min(kReadSize, chunk.text.capacity() - m_end);
  if (chunk.text.size() < m_end + size) chunk.text.resize(m_end + size);
  m_data = chunk.text.data();
  for (;;) {
    const ssize_t got = readBlock(m_data + m_end, size);
    if (got > 0) {
      m_end += static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) m_readError = errno;
    m_atEnd = true;
    return false;
  }
}

void RecordCutter::cut(FastqChunk& chunk, std::size_t lines) {
  // The bytes read after the last chunk begin this one.
  if (chunk.text.size() < m_carry.size()) chunk.text.resize(m_carry.size());
  std::copy(m_carry.begin(), m_carry.end(), chunk.text.begin());
  m_data = chunk.text.data();
  // A chunk ends once `lines` lines have ended (with the LF of a CRLF that ends the last), at a
  // line that reaches the limit, or with the file.
  for (std::size_t found = 0; found < lines;) {
    if (m_pos == m_end && !refill(chunk)) {
      m_lines.reset();
      break;
    }
    const platform::LineSplitter::Count count =
        m_lines.countLines(m_data + m_pos, m_end - m_pos, lines - found, kLimit);
    m_pos += count.taken;
    found += count.lines;
    if (count.stop == platform::LineSplitter::Stop::limit) break;
  }
  // Whether the file ends here.
  if (m_pos == m_end) refill(chunk);
  chunk.endsFile = ended();
  chunk.readError = chunk.endsFile ? m_readError : 0;
  m_carry.assign(m_data + m_pos, m_end - m_pos);
  chunk.text.resize(m_pos);
  m_data = nullptr;
  m_end -= m_pos;
  m_pos = 0;
}

}  // namespace tavlo
