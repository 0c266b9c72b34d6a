#pragma once

#include <string>

#include "platform/LineReader.h"
#include "scan/ReadNames.h"
#include "scan/ReadPairBatch.h"

namespace tavlo {

// Reads the two FASTQ copies of a patient in step, one record of each at a time, and checks
// that they belong together: the same read name, both complete, both ending together.
class FastqPairReader {
 public:
  static constexpr int kLineLimit = kFastqLineLimit;

  enum class Result { pair, endOfInput, failure };

  // The readers are open; the paths name them in messages. All four outlive this reader.
  // `nameRule` says when the two read names of a pair agree.
  FastqPairReader(LineReader& read1, const std::string& read1Path, LineReader& read2, const std::string& read2Path,
                  ReadNameRule nameRule = ReadNameRule::exact);

  // Reads the next record of each file into `slot`, read 2 as it stands in its file.
  // endOfInput where read 1 ends (no line, or an empty line) and neither file holds
  // anything further; failure with `message` for a record that cannot be used.
  Result readPair(ReadPairSlot& slot, std::string& message);

 private:
  Result endOfInput(bool read1GaveEmptyLine, std::string& message);

  LineReader& m_read1;
  const std::string& m_read1Path;
  LineReader& m_read2;
  const std::string& m_read2Path;
  ReadNameRule m_nameRule;
  std::string m_read2Name;
  std::string m_separator;
};

}  // namespace tavlo
