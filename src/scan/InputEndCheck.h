#pragma once

#include <string>

#include "scan/ChunkLineReader.h"

namespace tavlo {

// Read 1 has ended where a record would begin. Whatever either file still holds would be lost
// without a word, so it fails the scan. What is left is looked at chunk by chunk in file order:
// first of read 1, then of read 2, the verdict given as soon as it is certain.
class InputEndCheck {
 public:
  enum class Verdict { pending, inputEnded, failure };

  explicit InputEndCheck(bool read1GaveEmptyLine) : m_read1GaveEmptyLine(read1GaveEmptyLine) {}

  // The rest of a chunk of each file, the chunk after the place where read 1 ended first.
  void addRead1(ChunkLineReader& rest) { m_read1.add(rest); }
  void addRead2(ChunkLineReader& rest) { m_read2.add(rest); }

  // pending until the chunks given decide; failure with `message`.
  Verdict verdict(const std::string& read1Path, const std::string& read2Path, std::string& message) const;

 private:
  struct Rest {
    bool holdsLine = false;  // something but line ends is left
    bool ended = false;      // only line ends were left, up to the end of the file
    int readError = 0;       // and reading the file failed there with this error number
    void add(ChunkLineReader& rest);
  };

  bool m_read1GaveEmptyLine;
  Rest m_read1;
  Rest m_read2;
};

}  // namespace tavlo
