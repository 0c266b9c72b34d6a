#include "scan/RecordCutter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/RegularFile.h"

namespace tavlo {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;  // 1 MiB: few system calls, about three batches
}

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
  if (!m_buffer) m_buffer = std::make_unique<char[]>(kBufferSize);
  m_pos = m_end = m_nextCr = 0;
  m_afterCr = m_atEnd = false;
  m_readError = 0;
}

void RecordCutter::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_growing = nullptr;
  m_pos = m_end = 0;
}

ssize_t RecordCutter::readBlock() {
  if (m_growing == nullptr) return ::read(m_fd, m_buffer.get(), kBufferSize);
  const ssize_t got = m_growing->readAt(m_offset, m_buffer.get(), kBufferSize);
  if (got > 0) m_offset += static_cast<std::uint64_t>(got);
  return got;
}

// Hands the bytes cut since `from` to the chunk and reads the next block.
bool RecordCutter::refill(FastqChunk& chunk, std::size_t& from) {
  chunk.text.append(m_buffer.get() + from, m_pos - from);
  from = m_pos = m_end = m_nextCr = 0;
  if (m_atEnd || (m_fd < 0 && m_growing == nullptr)) return false;
  for (;;) {
    const ssize_t got = readBlock();
    if (got > 0) {
      m_end = static_cast<std::size_t>(got);
      findNextCarriageReturn();
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) m_readError = errno;
    m_atEnd = true;
    return false;
  }
}

void RecordCutter::findNextCarriageReturn() {
  const char* start = m_buffer.get() + m_pos;
  const auto* cr = static_cast<const char*>(std::memchr(start, '\r', m_end - m_pos));
  m_nextCr = cr ? static_cast<std::size_t>(cr - m_buffer.get()) : m_end;
}

void RecordCutter::cut(FastqChunk& chunk, std::size_t lines) {
  chunk.text.clear();
  std::size_t from = m_pos;
  constexpr auto kLimit = static_cast<std::size_t>(kFastqLineLimit);
  std::size_t lineLength = 0;  // of the line being cut, up to the limit
  for (std::size_t found = 0; found < lines && lineLength < kLimit;) {
    if (m_pos == m_end && !refill(chunk, from)) break;
    if (m_afterCr) {
      m_afterCr = false;
      if (m_buffer[m_pos] == '\n') ++m_pos;
      continue;
    }
    if (m_pos == m_nextCr) {  // a CR ends a line, with the LF after it if there is one
      ++m_pos;
      ++found;
      lineLength = 0;
      m_afterCr = true;
      findNextCarriageReturn();
      continue;
    }
    const char* start = m_buffer.get() + m_pos;
    const std::size_t span = std::min(m_nextCr - m_pos, kLimit - lineLength);
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', span));
    if (lf == nullptr) {
      m_pos += span;
      lineLength += span;
      continue;
    }
    m_pos += static_cast<std::size_t>(lf - start) + 1;
    ++found;
    lineLength = 0;
  }
  // The LF of a CRLF that ends the chunk goes with it; and whether the file ends here.
  if (m_afterCr && (m_pos < m_end || refill(chunk, from))) {
    m_afterCr = false;
    if (m_buffer[m_pos] == '\n') ++m_pos;
  }
  if (m_pos == m_end) refill(chunk, from);
  chunk.text.append(m_buffer.get() + from, m_pos - from);
  chunk.endsFile = ended();
  chunk.readError = chunk.endsFile ? m_readError : 0;
}

}  // namespace tavlo
