#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/MutDomain.h"
#include "scan/ReadMatcher.h"

namespace tavlo::fuzz {

// The indexed and the reference matcher of one catalogue, side by side: every pair goes to
// both, and the first disagreement (matched or not, or any counter) stops the fuzzer.
class MatcherAgreement {
 public:
  explicit MatcherAgreement(const MutDomainList& catalogue);

  // Both matchers count the pair; read 2 is already in read-1 orientation.
  void matchPair(const ReadPairView& pair);
  std::int64_t pairsMatched() const { return m_pairsMatched; }

 private:
  ReadMatcher m_indexed;
  ReadMatcher m_reference;
  ReadMatcher::Scratch m_indexedScratch;
  ReadMatcher::Scratch m_referenceScratch;
  std::vector<std::int64_t> m_indexedCounts;
  std::vector<std::int64_t> m_referenceCounts;
  std::vector<std::int64_t> m_indexedFailures;
  std::vector<std::int64_t> m_referenceFailures;
  std::int64_t m_pairsMatched = 0;
};

}  // namespace tavlo::fuzz
