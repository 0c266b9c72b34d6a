#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/LineSplitter.h"

namespace tavlo {

// The lines of one chunk of a FASTQ copy, read as LineReader reads the whole file, under the
// rules of platform::LineSplitter: a line ends at LF, CR or CRLF, the last line of the file may
// lack its line end, and a line that reaches the limit is no line. Where the chunk is not the
// end of its file, whatever follows it is known to begin a new line (the cutter ends chunks at
// line ends and keeps the LF of a CRLF with its CR).
class ChunkLineReader {
 public:
  // `endsFile`: nothing of the file follows the chunk; `readError`: the system's error number
  // where the file's reading failed right after it (only with endsFile), else 0.
  ChunkLineReader(std::string_view text, bool endsFile, int readError)
      : m_text(text), m_endsFile(endsFile), m_readErrorAtEnd(readError) {}

  // As LineReader::readLineWithLimit.
  bool readLineWithLimit(std::string& line, int limit);
  // True when anything but line ends is left in the chunk.
  bool holdsFurtherNonEmptyLine();
  // As LineReader::hadReadError: true once reading has come to a failed read.
  // readError() is then the system's error number.
  bool hadReadError() const { return m_readError != 0; }
  int readError() const { return m_readError; }
  bool endsFile() const { return m_endsFile; }

 private:
  void reachEnd() { m_readError = m_endsFile ? m_readErrorAtEnd : 0; }

  std::string_view m_text;
  std::size_t m_pos = 0;
  platform::LineSplitter m_lines;
  bool m_endsFile;
  int m_readErrorAtEnd;
  int m_readError = 0;
};

}  // namespace tavlo
