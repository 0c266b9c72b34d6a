#include "scan/ChunkLineReader.h"

namespace tavlo {

bool ChunkLineReader::readLineWithLimit(std::string& line, int limit) {
  const char* start = m_text.data() + m_pos;
  const platform::LineSplitter::Step step = m_lines.scanLine(start, m_text.size() - m_pos, platform::lineLimit(limit));
  line.assign(start, step.characters);
  m_pos += step.taken;
  if (step.stop != platform::LineSplitter::Stop::more) return step.stop == platform::LineSplitter::Stop::line;
  // The chunk has ended: with the file, or before a line of the next chunk.
  reachEnd();
  return m_endsFile ? m_lines.endAtInputEnd() : m_lines.endAtLineStart();
}

bool ChunkLineReader::holdsFurtherNonEmptyLine() {
  m_pos += m_lines.skipLineEnds(m_text.data() + m_pos, m_text.size() - m_pos);
  if (m_pos < m_text.size()) return true;
  reachEnd();
  return false;
}

}  // namespace tavlo
