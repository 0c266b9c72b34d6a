#include "scan/RecordCutter.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/RegularFile.h"

namespace tavlo {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;  // 1 MiB: few system calls, about three batches
constexpr std::size_t kBlock = 64;
constexpr auto kLimit = static_cast<std::size_t>(kFastqLineLimit);

// The LFs of the 64 bytes at `bytes`, as the bits of their places.
std::uint64_t lineFeedsIn(const char* bytes) {
  std::uint64_t feeds = 0;
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  for (std::size_t i = 0; i < kBlock; i += 16) {
    const __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(part, lf)));
    feeds |= std::uint64_t{bits} << i;
  }
#else
  for (std::size_t i = 0; i < kBlock; ++i) feeds |= std::uint64_t{bytes[i] == '\n'} << i;
#endif
  return feeds;
}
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

// Counts LFs a block of 64 bytes at a time while a whole block lies before the next CR and no
// line can reach the limit within it: moves past whole blocks, or to just after the line end
// that makes `found` reach `lines`. What is left, the careful loop of cut() takes.
void RecordCutter::countLineFeeds(std::size_t& found, std::size_t lines, std::size_t& lineLength) {
  const char* buffer = m_buffer.get();
  while (m_nextCr - m_pos >= kBlock && lineLength + kBlock < kLimit) {
    std::uint64_t feeds = lineFeedsIn(buffer + m_pos);
    const auto count = static_cast<std::size_t>(std::popcount(feeds));
    if (found + count >= lines) {
      for (std::size_t skipped = lines - found; skipped > 1; --skipped) feeds &= feeds - 1;
      m_pos += static_cast<std::size_t>(std::countr_zero(feeds)) + 1;
      found = lines;
      lineLength = 0;
      return;
    }
    found += count;
    lineLength = feeds == 0 ? lineLength + kBlock : static_cast<std::size_t>(std::countl_zero(feeds));
    m_pos += kBlock;
  }
}

void RecordCutter::cut(FastqChunk& chunk, std::size_t lines) {
  chunk.text.clear();
  std::size_t from = m_pos;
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
    countLineFeeds(found, lines, lineLength);
    if (found == lines) break;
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
