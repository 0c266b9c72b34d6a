#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavlo::platform {

// The rules of a line, the one place where they stand for every reader of lines in Tavlo: the
// buffered LineReader (the catalogue, the test reference), the scan's RecordCutter and its
// workers' ChunkLineReader (readLineWithLimit as the catalogue and the FASTQ copies are read):
// - A line ends at an LF, at a CR, or at a CR followed by an LF, which goes with it.
// - A line holds fewer than `limit` characters. One that reaches the limit is no line: it
//   stops after `limit` characters, and what follows on it is read as the next line. A limit
//   of 0 lets no line through and takes nothing.
// - Where the input ends, the line being read is a line when it holds a character: the last
//   line may lack its line end, and an empty line whose CR is the input's last byte is none.
//
// The splitter is given the input piece by piece, each piece beginning with the first byte
// not taken yet (it may hold bytes given before and not taken); it only looks at the bytes and
// copies none. It keeps what it knows of the line being read between pieces, and how far on
// no CR lies, so that every byte is looked at for a CR once.
class LineSplitter {
 public:
  enum class Stop : std::uint8_t {
    line,   // a line has ended, its line end taken
    limit,  // the line has reached the limit: no line; its next byte begins the next one
    more,   // the piece has ended within the line, or right after its CR: give the next piece,
            // or end the line with endAtInputEnd or endAtLineStart
  };
  // Why a scan stopped; how many of the line's characters begin the piece (its characters in
  // earlier pieces not counted); how many bytes it took (these characters and a line end).
  struct Step {
    Stop stop;
    std::size_t characters;
    std::size_t taken;
  };
  struct Count {
    Stop stop;          // line once `wanted` lines have ended
    std::size_t lines;  // lines ended
    std::size_t taken;
  };

  // Reads the piece up to the end of the line being read.
  Step scanLine(const char* bytes, std::size_t size, std::size_t limit);
  // Reads the piece line by line, as scanLine, until `wanted` lines (one or more) have ended,
  // a line reaches the limit or the piece ends; where no CR is near and no line can reach the
  // limit, 64 bytes at a time.
  Count countLines(const char* bytes, std::size_t size, std::size_t wanted, std::size_t limit);

  // Nothing follows the pieces given: whether the line being read is a line. Starts anew.
  bool endAtInputEnd();
  // What follows the pieces given begins a line of its own (a CR given last has no LF after
  // it): whether the line being read is a line. Starts anew.
  bool endAtLineStart();

  // Between two lines: takes the line ends that begin the piece and answers how many bytes
  // they are, so that the piece is looked at for anything but line ends.
  std::size_t skipLineEnds(const char* bytes, std::size_t size);

  // As at the start of an input.
  void reset() { *this = LineSplitter(); }

 private:
  static constexpr std::size_t kLookAhead = 4096;  // bytes looked at for a CR at least

  // The offset of the first CR in the piece, when it lies before `before`; else at least `before`.
  std::size_t firstCarriageReturn(const char* bytes, std::size_t before, std::size_t size);
  void take(std::size_t bytes) { m_clear = m_clear > bytes ? m_clear - bytes : 0; }
  void countBlocks(const char* bytes, std::size_t size, std::size_t& pos, std::size_t& lines, std::size_t wanted,
                   std::size_t limit);

  std::size_t m_length = 0;  // characters of the line being read, in earlier pieces
  std::size_t m_clear = 0;   // bytes from the first one not taken known to hold no CR
  bool m_afterCr = false;    // the line ended at the last byte given, a CR: an LF next goes with it
};

// The limit of a reader that takes it as an int: one below 1 lets no line through.
inline std::size_t lineLimit(int limit) { return limit < 1 ? 0 : static_cast<std::size_t>(limit); }

inline std::size_t LineSplitter::firstCarriageReturn(const char* bytes, std::size_t before, std::size_t size) {
  if (m_clear < before && bytes[m_clear] != '\r') {  // else the CR found before
    // A little further than asked, while the bytes are in the cache: fewer searches.
    const std::size_t reach = std::min(size, std::max(before, m_clear + kLookAhead));
    const auto* cr = static_cast<const char*>(std::memchr(bytes + m_clear, '\r', reach - m_clear));
    m_clear = cr != nullptr ? static_cast<std::size_t>(cr - bytes) : reach;
  }
  return m_clear;
}

inline LineSplitter::Step LineSplitter::scanLine(const char* bytes, std::size_t size, std::size_t limit) {
  if (m_afterCr) {
    if (size == 0) return {Stop::more, 0, 0};
    const std::size_t lf = bytes[0] == '\n' ? 1 : 0;
    m_afterCr = false;
    m_length = 0;
    take(lf);
    return {Stop::line, 0, lf};
  }
  if (m_length >= limit) {
    m_length = 0;
    return {Stop::limit, 0, 0};
  }
  // The line's characters can reach the limit within `span` bytes; an LF there ends it.
  const std::size_t span = std::min(size, limit - m_length);
  const auto* lf = span == 0 ? nullptr : static_cast<const char*>(std::memchr(bytes, '\n', span));
  const std::size_t end = lf != nullptr ? static_cast<std::size_t>(lf - bytes) : span;
  const std::size_t cr = firstCarriageReturn(bytes, end, size);
  if (cr < end) {  // a CR ends the line first, with the LF after it
    if (cr + 1 == size) {
      m_length += cr;
      m_afterCr = true;
      take(size);
      return {Stop::more, cr, size};
    }
    const std::size_t taken = cr + (bytes[cr + 1] == '\n' ? 2 : 1);
    m_length = 0;
    take(taken);
    return {Stop::line, cr, taken};
  }
  if (lf != nullptr) {
    m_length = 0;
    take(end + 1);
    return {Stop::line, end, end + 1};
  }
  take(span);
  m_length += span;
  if (m_length < limit) return {Stop::more, span, span};
  m_length = 0;
  return {Stop::limit, span, span};
}

inline bool LineSplitter::endAtInputEnd() {
  const bool line = m_length > 0;
  reset();
  return line;
}

inline bool LineSplitter::endAtLineStart() {
  const bool line = m_afterCr || m_length > 0;
  reset();
  return line;
}

inline std::size_t LineSplitter::skipLineEnds(const char* bytes, std::size_t size) {
  std::size_t skipped = 0;
  while (skipped < size && (bytes[skipped] == '\n' || bytes[skipped] == '\r')) ++skipped;
  m_afterCr = false;
  m_length = 0;
  take(skipped);
  return skipped;
}

}  // namespace tavlo::platform
