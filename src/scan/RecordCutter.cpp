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
// Read straight into the chunk's text; what a read brings beyond the chunk's last line is
// carried to the next one. Small enough for that to stay a small part of a batch of 1000
// records, and for the bytes to be counted while still in the cache.
constexpr std::size_t kReadSize = 1 << 16;
constexpr std::size_t kLeastRead = 1 << 12;  // a text with less room left grows by kReadSize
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
  m_pos = m_end = m_nextCr = 0;
  m_afterCr = m_atEnd = false;
  m_readError = 0;
}

void RecordCutter::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_growing = nullptr;
  m_carry.clear();
  m_pos = m_end = m_nextCr = 0;
}

ssize_t RecordCutter::readBlock(char* into, std::size_t size) {
  if (m_growing == nullptr) return ::read(m_fd, into, size);
  const ssize_t got = m_growing->readAt(m_offset, into, size);
  if (got > 0) m_offset += static_cast<std::uint64_t>(got);
  m_growing->release(m_offset);  // what is read is in the chunks now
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
  const char* start = m_data + m_pos;
  const auto* cr = static_cast<const char*>(std::memchr(start, '\r', m_end - m_pos));
  m_nextCr = cr ? static_cast<std::size_t>(cr - m_data) : m_end;
}

// Counts LFs a block of 64 bytes at a time while a whole block lies before the next CR and no
// line can reach the limit within it: moves past whole blocks, or to just after the line end
// that makes `found` reach `lines`. What is left, the careful loop of cut() takes.
void RecordCutter::countLineFeeds(std::size_t& found, std::size_t lines, std::size_t& lineLength) {
  std::size_t pos = m_pos;
  std::size_t count = found;
  std::size_t length = lineLength;
  while (m_nextCr - pos >= kBlock && length + kBlock < kLimit) {
    const std::uint64_t feeds = lineFeedsIn(m_data + pos);
    if (feeds == 0) {
      length += kBlock;
      pos += kBlock;
      continue;
    }
    // A block holds a line end or two: taking them one by one is cheaper than a popcount, which
    // the baseline instruction set lacks.
    for (std::uint64_t rest = feeds; rest != 0; rest &= rest - 1) {
      if (++count == lines) {
        m_pos = pos + static_cast<std::size_t>(std::countr_zero(rest)) + 1;
        found = count;
        lineLength = 0;
        return;
      }
    }
    length = static_cast<std::size_t>(std::countl_zero(feeds));
    pos += kBlock;
  }
  m_pos = pos;
  found = count;
  lineLength = length;
}

void RecordCutter::cut(FastqChunk& chunk, std::size_t lines) {
  // The bytes read after the last chunk begin this one.
  if (chunk.text.size() < m_carry.size()) chunk.text.resize(m_carry.size());
  std::copy(m_carry.begin(), m_carry.end(), chunk.text.begin());
  m_data = chunk.text.data();
  std::size_t lineLength = 0;  // of the line being cut, up to the limit
  for (std::size_t found = 0; found < lines && lineLength < kLimit;) {
    if (m_pos == m_end && !refill(chunk)) break;
    if (m_afterCr) {
      m_afterCr = false;
      if (m_data[m_pos] == '\n') ++m_pos;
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
    const char* start = m_data + m_pos;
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
  if (m_afterCr && (m_pos < m_end || refill(chunk))) {
    m_afterCr = false;
    if (m_data[m_pos] == '\n') ++m_pos;
  }
  if (m_pos == m_end) refill(chunk);
  chunk.endsFile = ended();
  chunk.readError = chunk.endsFile ? m_readError : 0;
  m_carry.assign(m_data + m_pos, m_end - m_pos);
  chunk.text.resize(m_pos);
  m_data = nullptr;
  m_nextCr -= m_pos;
  m_end -= m_pos;
  m_pos = 0;
}

}  // namespace tavlo
