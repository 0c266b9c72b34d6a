#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavlo {

// One catalogue entry: a short sequence, the thresholds used to call it and, once a patient
// has been analysed, its read count and call. Entry 0 of a domain is the normal sequence.
struct Mutation {
  std::string name;
  double referenceFrequencyOfTheMutantReads = 0.0;
  double allowableFalsePositiveRate = 0.0;
  double allowableFalseNegativeRate = 0.0;
  std::int64_t minimumRequiredNumberOfInformativeReads = 0;
  std::string seq;
  bool seqContainsWildCard = false;
  std::string coreSeq;
  bool coreSeqContainsWildCard = false;
  std::string before10bp;
  std::string after10bp;
  std::string strandRequiredToRead;
  std::int64_t match = 0;
  // Read pairs whose search reached this entry and found its core in the reads its strand rule
  // asks for, but with a base under the quality threshold: they were not counted in `match`.
  std::int64_t qualityFailedPairs = 0;
  std::string posNegDetectedOrAlleleType;
  std::string mutantCellRatio;
  std::string comment;

  // The NUL-terminated bytes of seq and coreSeq; a std::string keeps them in step with its text.
  const char* seqC() const { return seq.c_str(); }
  const char* coreSeqC() const { return coreSeq.c_str(); }

  // A new entry with every field copied.
  std::shared_ptr<Mutation> copyWithZone() const { return std::make_shared<Mutation>(*this); }
};

using MutationPtr = std::shared_ptr<Mutation>;

}  // namespace tavlo
