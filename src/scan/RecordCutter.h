#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/GrowingFile.h"
#include "platform/LineSplitter.h"

namespace tavlo {

// The line limit of the FASTQ copies: a line holds at most 509 characters, one of 510 or
// more is no line.
inline constexpr int kFastqLineLimit = 510;

// A run of whole lines of a FASTQ copy, as cut for one batch.
struct FastqChunk {
  std::string text;
  bool endsFile = false;   // nothing of the file follows
  int readError = 0;  // the system's error number where reading failed right after the text (with endsFile)
};

// Cuts a FASTQ copy into chunks of whole lines without looking into them: the scan's reader
// counts line ends here, and the workers read the lines of their chunks. Lines are those of
// platform::LineSplitter, as every line reader reads them (LF, CR or CRLF; the LF of a CRLF
// stays with its CR in one chunk), so that a chunk ends where a reader's line does. A line that
// reaches the line limit ends its chunk there: it is no line, and the reading of the chunk
// fails at it, so a damaged file is never held whole.
class RecordCutter {
 public:
  RecordCutter() = default;
  ~RecordCutter();
  RecordCutter(const RecordCutter&) = delete;
  RecordCutter& operator=(const RecordCutter&) = delete;

  // As LineReader::open: false (errno set) when the file cannot be opened or is no regular file.
  [[nodiscard]] bool open(const std::filesystem::path& path);
  // Cuts a copy while it is being written, each block as soon as it is there. A copy that ends
  // incomplete ends its last chunk with a read error (ECANCELED).
  void follow(platform::GrowingFile& copy);
  void close();

  // Replaces `chunk` with the next `lines` lines, fewer where the file ends first or a line
  // reaches the limit.
  void cut(FastqChunk& chunk, std::size_t lines);

 private:
  void start();
  bool ended() const { return m_atEnd && m_pos == m_end; }
  bool refill(FastqChunk& chunk);
  ssize_t readBlock(char* into, std::size_t size);

  int m_fd = -1;
  platform::GrowingFile* m_growing = nullptr;  // instead of m_fd
  std::uint64_t m_offset = 0;                  // in m_growing
  std::string m_carry;       // read after the last chunk: the start of the next one
  char* m_data = nullptr;    // the text of the chunk being cut, from the carried bytes on
  std::size_t m_pos = 0;     // in m_data; between cuts, in m_carry (0) as are the others
  std::size_t m_end = 0;
  platform::LineSplitter m_lines;  // where the bytes up to m_pos have left the line being cut
  bool m_atEnd = false;
  int m_readError = 0;  // errno of the failed read
};

}  // namespace tavlo
