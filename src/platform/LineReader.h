#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/LineSplitter.h"
#include "platform/Sha256.h"

namespace tavlo {

// A buffered input file read line by line, for the catalogue and the FASTQ copies.
class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the file for reading; false when it cannot be opened (errno set) or is no regular
  // file (notRegularFile() true; a FIFO or a device is refused without blocking).
  [[nodiscard]] bool open(const std::filesystem::path& path);
  bool notRegularFile() const { return m_notRegularFile; }
  bool isOpen() const { return m_fd >= 0; }
  void close();

  // Reads one line into `line` (without its line end), under the rules of LineSplitter: a line
  // ends at LF, CR or CRLF; the last line may lack a line end. Answers false for no line: at
  // end of input, and when the line reaches `limit` characters (`line` then holds them; the
  // characters after them stay for the next call).
  bool readLineWithLimit(std::string& line, int limit);

  // True when anything but line ends is left to read (an empty line is no record).
  bool holdsFurtherNonEmptyLine();

  // From now on every byte read from the file goes into `digest` too; it outlives the reader.
  void digestWhatIsRead(platform::Sha256& digest) { m_digest = &digest; }
  // Reads what is left of the file, for its digest; false on an input error.
  [[nodiscard]] bool readToEnd();

  // True when reading stopped because of an input error rather than the end of the file;
  // readError() is then the system's error number.
  bool hadReadError() const { return m_readError != 0; }
  int readError() const { return m_readError; }

 private:
  bool refill();

  int m_fd = -1;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_pos = 0;
  std::size_t m_end = 0;
  platform::LineSplitter m_lines;
  platform::Sha256* m_digest = nullptr;
  bool m_atEnd = false;
  int m_readError = 0;
  bool m_notRegularFile = false;
};

// The line reader under its usual name: `line` receives the line, `limit` as above.
inline bool readLineWithLimit(std::string& line, int limit, LineReader& file) {
  return file.readLineWithLimit(line, limit);
}

}  // namespace tavlo
