/*
 * Sends a read pair through two matchers of one catalogue that differ in their search mode, and
 * traps as soon as their answers or counters part.
 */
#include "MatcherAgreement.h"

namespace tavlo::fuzz {

// The scratch objects and counters are built from the matchers, so both matchers must stay
// declared before them in the class.
MatcherAgreement::MatcherAgreement(const MutDomainList& catalogue)
    : m_indexed(catalogue, ReadMatcher::Search::indexed),
      m_reference(catalogue, ReadMatcher::Search::reference),
      m_indexedScratch(m_indexed),
      m_referenceScratch(m_reference),
      m_indexedCounts(m_indexed.entryCount(), 0),
      m_referenceCounts(m_reference.entryCount(), 0),
      m_indexedFailures(m_indexed.entryCount(), 0),
      m_referenceFailures(m_reference.entryCount(), 0) {}

void MatcherAgreement::matchPair(const ReadPairView& pair) {
  const bool indexedMatched = m_indexed.matchPair(pair, {m_indexedCounts, m_indexedFailures}, m_indexedScratch);
  const bool referenceMatched =
      m_reference.matchPair(pair, {m_referenceCounts, m_referenceFailures}, m_referenceScratch);
  // The counters are running totals over the earlier pairs too. Past this check both flags are
  // equal, so either could drive the count below.
  if (indexedMatched != referenceMatched || m_indexedCounts != m_referenceCounts ||
      m_indexedFailures != m_referenceFailures)
    __builtin_trap();
  if (referenceMatched) ++m_pairsMatched;
}

}  // namespace tavlo::fuzz
