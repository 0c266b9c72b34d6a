#include "scan/ChunkLineReader.h"

#include <algorithm>
#include <cstring>

namespace tavlo {

// After the chunk's last byte: the end of the file, or (chunks end at a line end) the first
// byte of a line, which is no LF after a CR that ends a chunk.
int ChunkLineReader::peekChar() {
  if (m_pos < m_text.size()) return static_cast<unsigned char>(m_text[m_pos]);
  if (!m_endsFile) return 0;
  reachEnd();
  return -1;
}

bool ChunkLineReader::readLineWithLimit(std::string& line, int limit) {
  line.clear();
  if (limit < 1) return false;
  const auto max = static_cast<std::size_t>(limit);
  if (m_pos == m_text.size()) {
    reachEnd();
    return false;
  }
  const char* start = m_text.data() + m_pos;
  const std::size_t span = std::min(m_text.size() - m_pos, max);
  const auto* lf = static_cast<const char*>(std::memchr(start, '\n', span));
  const std::size_t scanned = lf ? static_cast<std::size_t>(lf - start) : span;
  if (const auto* cr = static_cast<const char*>(std::memchr(start, '\r', scanned))) {
    line.assign(start, static_cast<std::size_t>(cr - start));
    m_pos += static_cast<std::size_t>(cr - start) + 1;
    const int next = peekChar();
    if (next == '\n') {
      ++m_pos;
      return true;
    }
    return next >= 0 || !line.empty();
  }
  line.assign(start, scanned);
  m_pos += scanned;
  if (lf) {
    ++m_pos;
    return true;
  }
  if (line.size() >= max) return false;
  reachEnd();  // the last line of the file, without a line end
  return !line.empty();
}

bool ChunkLineReader::holdsFurtherNonEmptyLine() {
  for (; m_pos < m_text.size(); ++m_pos)
    if (m_text[m_pos] != '\n' && m_text[m_pos] != '\r') return true;
  reachEnd();
  return false;
}

}  // namespace tavlo
