#pragma once

#include <cstdint>
#include <string>

#include "scan/ChunkLineReader.h"
#include "scan/ReadNames.h"
#include "scan/ReadPairBatch.h"

namespace tavlo {

// Reads the chunks of one batch of the two FASTQ copies of a patient in step, one record of each
// at a time, and checks that they belong together: the same read name, both complete. Where
// read 1 ends, InputEndCheck looks at what the files still hold.
class FastqPairReader {
 public:
  static constexpr int kLineLimit = kFastqLineLimit;

  enum class Result { pair, endOfInput, failure };

  // The readers are open; the paths name them in messages. All four outlive this reader.
  // `nameRule` says when the two read names of a pair agree; `firstRecordNo` is the number, in
  // its file, of the first record read (messages name the record).
  FastqPairReader(ChunkLineReader& read1, const std::string& read1Path, ChunkLineReader& read2,
                  const std::string& read2Path, ReadNameRule nameRule = ReadNameRule::exact,
                  std::int64_t firstRecordNo = 1);

  // Reads the next record of each file into `slot`, read 2 as it stands in its file.
  // endOfInput where read 1 ends (no line, or an empty line: read1GaveEmptyLine() tells);
  // failure with `message` for a record that cannot be used: one whose name line does not begin
  // with "@" or whose third line does not begin with "+" is no FASTQ record.
  Result readPair(ReadPairSlot& slot, std::string& message);
  bool read1GaveEmptyLine() const { return m_read1GaveEmptyLine; }

 private:
  ChunkLineReader& m_read1;
  const std::string& m_read1Path;
  ChunkLineReader& m_read2;
  const std::string& m_read2Path;
  ReadNameRule m_nameRule;
  std::string m_read2Name;
  std::string m_separator;
  bool m_read1GaveEmptyLine = false;
  std::int64_t m_recordNo;  // of the record being read
};

}  // namespace tavlo
