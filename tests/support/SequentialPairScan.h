#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calling/QualityFigures.h"
#include "catalogue/MutDomain.h"
#include "platform/LineReader.h"
#include "scan/ReadPairBatch.h"

namespace tavlo::test {

// The pair reader as the scan had it before its workers read the pairs: both copies read line
// by line, in step, on one thread. The reference the chunked reading must agree with.
class SequentialPairReader {
 public:
  enum class Result { pair, endOfInput, failure };

  SequentialPairReader(LineReader& read1, const std::string& read1Path, LineReader& read2,
                       const std::string& read2Path);
  Result readPair(ReadPairSlot& slot, std::string& message);

 private:
  Result endOfInput(bool read1GaveEmptyLine, std::string& message);

  LineReader& m_read1;
  const std::string& m_read1Path;
  LineReader& m_read2;
  const std::string& m_read2Path;
  std::string m_read2Name;
  std::string m_separator;
  std::int64_t m_recordNo = 0;  // of the record being read
};

// What a patient's scan gives, as the sequential reader's scan gave it: batches of 1000 pairs,
// each counted and written once read whole; the batch in which reading fails and those after it
// neither counted nor written.
struct SequentialScan {
  bool succeeded = false;
  std::vector<std::string> messages;
  std::int64_t totalNumberOfReads = 0;
  std::int64_t readsFailedToBeMapped = 0;
  std::vector<std::int64_t> matches;          // per entry, flat catalogue order
  std::vector<std::int64_t> qualityFailures;  // the same
  ReadQualityFigures read1Quality;
  ReadQualityFigures read2Quality;
  std::string unassignedText;
};

SequentialScan sequentialScan(const std::string& read1Path, const std::string& read2Path, const MutDomainList& domains);

}  // namespace tavlo::test
