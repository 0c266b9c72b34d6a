/*
 * Finds which catalogue entries a read pair carries and adds them to the caller's counters. The
 * constructor flattens the domains into one entry list, gives equal cores a shared id on each
 * read's side, and builds the tables that lead from a core to its entries. For a pair, the indexed
 * search gathers the entries worth trying, sorts them into flat order and decides them, while the
 * reference search walks the whole list; both apply the same strand and quality rules. Matching
 * leaves the matcher unchanged: what varies from pair to pair lives in the Scratch and the
 * counters passed in.
 */
#include "scan/ReadMatcher.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <utility>

#include "calling/Vocabulary.h"
#include "catalogue/WildCard.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavlo {

bool qualityReachesThreshold(std::string_view quality, std::size_t position, std::size_t length) {
  if (length == 0) return true;
  // Subtracting after the first test avoids a position + length that could wrap around. With 100
  // quality characters, position 90 and length 20, only 10 remain, so the answer is false.
  if (position > quality.size() || length > quality.size() - position) return false;
  const char* const first = quality.data() + position;
  std::size_t i = 0;
#ifdef __SSE2__
  // 16 characters at a time; the comparison is signed, as the rule is.
  const __m128i threshold = _mm_set1_epi8(kQualityThreshold);
  // The bound keeps each load inside the range just checked. A length of 20 takes one block here
  // and leaves 4 characters to the scalar test below.
  for (; i + 16 <= length; i += 16)
    if (_mm_movemask_epi8(_mm_cmplt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i)), threshold)))
      return false;
#endif
  return std::none_of(first + i, first + length, [](char q) { return static_cast<signed char>(q) < kQualityThreshold; });
}

bool findCoreSeq(std::string_view read, std::string_view core, std::string_view quality) {
  const std::size_t at = read.find(core);
  return at != std::string_view::npos && qualityReachesThreshold(quality, at, core.size());
}

bool findCoreSeqWithWildCard(std::string_view read, std::string_view core, std::string_view quality) {
  const auto at = findSeqWithWildCard(read, core);
  return at && qualityReachesThreshold(quality, *at, core.size());
}

namespace {

// A, C, G, T either case to the complementary upper-case base, every other byte to N.
constexpr std::array<char, 256> makeComplements() {
  std::array<char, 256> table{};
  table.fill('N');
  for (const auto& [base, complement] :
       {std::pair{'A', 'T'}, std::pair{'C', 'G'}, std::pair{'G', 'C'}, std::pair{'T', 'A'}}) {
    table[static_cast<unsigned char>(base)] = complement;
    table[static_cast<unsigned char>(base - 'A' + 'a')] = complement;
  }
  return table;
}

constexpr std::array<char, 256> kComplements = makeComplements();

// The cast matters where char is signed: a byte of 128 or above would otherwise be a negative
// index.
char complementOf(char c) { return kComplements[static_cast<unsigned char>(c)]; }

#ifdef __SSE2__
// The 16 bytes in reverse order.
__m128i reversed(__m128i x) {
  // Works from large units to small: the four 32-bit words, then the 16-bit halves of each, then
  // the bytes of each half. Bytes 0 1 2 3 end as the last word, which becomes 2 3 0 1 and then 3 2
  // 1 0.
  x = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 1, 2, 3));
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// complementOf for 16 bytes: clearing the lower-case bit leaves 'A' only of A and a, and so on.
__m128i complemented(__m128i x) {
  const __m128i upper = _mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xDF)));
  __m128i out = _mm_set1_epi8('N');
  for (const auto& [base, complement] :
       {std::pair{'A', 'T'}, std::pair{'C', 'G'}, std::pair{'G', 'C'}, std::pair{'T', 'A'}}) {
    // Each comparison looks at the input, not at `out`, so a T just written for an A is not turned
    // back into an A by a later round.
    const __m128i is = _mm_cmpeq_epi8(upper, _mm_set1_epi8(base));
    out = _mm_or_si128(_mm_and_si128(is, _mm_set1_epi8(complement)), _mm_andnot_si128(is, out));
  }
  return out;
}
#endif

// Reverses `text` in place, complementing every byte when asked to, 16 bytes from each end at a
// time where the processor has SSE2.
template <bool complement>
void reverseInPlace(std::string& text) {
  const auto eachByte = [](char c) { return complement ? complementOf(c) : c; };
  std::size_t front = 0;
  std::size_t back = text.size();
#ifdef __SSE2__
  // At least 32 bytes must remain so that the two blocks cannot overlap, and both are loaded
  // before either is stored. For 70 bytes this runs twice, leaving positions 32 to 37 to three
  // swaps in the byte loop.
  for (; back - front >= 32; front += 16, back -= 16) {
    auto* head = reinterpret_cast<__m128i*>(text.data() + front);
    auto* tail = reinterpret_cast<__m128i*>(text.data() + back - 16);
    __m128i headBytes = reversed(_mm_loadu_si128(head));
    __m128i tailBytes = reversed(_mm_loadu_si128(tail));
    if constexpr (complement) {
      headBytes = complemented(headBytes);
      tailBytes = complemented(tailBytes);
    }
    _mm_storeu_si128(head, tailBytes);
    _mm_storeu_si128(tail, headBytes);
  }
#endif
  while (back - front > 1) {
    --back;
    const char first = eachByte(text[front]);
    text[front] = eachByte(text[back]);
    text[back] = first;
    ++front;
  }
  // The middle byte of an odd length stays where it is but still needs its complement: ACG becomes
  // CGT, its C turned to G here.
  if (back > front) text[front] = eachByte(text[front]);
}

}  // namespace

// A table rather than a switch: read bases are random, so branches on them mispredict.
void reverseComplementSeq(std::string& text) { reverseInPlace<true>(text); }

void reverseQual(std::string& text) { reverseInPlace<false>(text); }

namespace {

// The distinct cores of one read's side. Entries that share a core (and its kind of comparison)
// share one search per read; a core is in the read's pass when any entry needs it there. The
// texts are the catalogue's, which outlives the side.
class SideCores {
 public:
  // Ids count up from 0 in order of first appearance and are positions in m_cores. The same text
  // compared plainly and with codes gets two ids, one from each map. The map keys view the
  // caller's text, not the copies in m_cores, because those strings can move when the vector
  // grows.
  std::uint32_t idOf(std::string_view text, bool wildCard, bool inPass) {
    auto [it, added] = m_ids[wildCard ? 1 : 0].try_emplace(text, static_cast<std::uint32_t>(m_cores.size()));
    if (added) m_cores.push_back({std::string(text), wildCard, inPass});
    // One entry that needs the pass is enough. On read 2's side a core may first come from an
    // entry needing both reads, outside the pass, and be brought in later by an entry for read 2
    // alone.
    m_cores[it->second].inPass = m_cores[it->second].inPass || inPass;
    return it->second;
  }
  // Moves the cores out, so it is called once, after the last idOf.
  CoreIndex index() { return CoreIndex(std::move(m_cores)); }

 private:
  std::array<std::unordered_map<std::string_view, std::uint32_t>, 2> m_ids;  // plain, with codes
  std::vector<CoreIndex::Core> m_cores;
};

}  // namespace

// An unrecognised strand text gives `never`. Such an entry still takes its place in the flat list,
// which keeps the counter positions in step with the catalogue.
ReadMatcher::Strands ReadMatcher::strandsOf(const Mutation& mutation) {
  if (mutation.strandRequiredToRead == vocabulary::kStrandsBoth) return Strands::both;
  if (mutation.strandRequiredToRead == vocabulary::kStrandsRead1) return Strands::read1;
  if (mutation.strandRequiredToRead == vocabulary::kStrandsRead2) return Strands::read2;
  return Strands::never;
}

int ReadMatcher::firstReadOf(const Entry& entry) {
  switch (entry.strands) {
    case Strands::both:
    case Strands::read1: return 1;
    case Strands::read2: return 2;
    case Strands::never: break;
  }
  return 0;
}

ReadMatcher::ReadMatcher(const MutDomainList& domains, Search search) : m_search(search) {
  SideCores read1Cores;
  SideCores read2Cores;
  for (const MutDomainPtr& domain : domains) {
    const auto domainNo = static_cast<std::uint32_t>(m_domains.size());
    m_domains.push_back({m_entries.size(), domain->mutationMutAr.size(), domain->canStopSearchIfMatched});
    for (const MutationPtr& mutation : domain->mutationMutAr) {
      const Strands strands = strandsOf(*mutation);
      const bool wildCard = mutation->coreSeqContainsWildCard;
      Entry entry{strands, wildCard, domainNo, {0, 0}, static_cast<std::uint32_t>(mutation->coreSeq.size())};
      if (strands == Strands::both || strands == Strands::read1)
        entry.coreIds[0] = read1Cores.idOf(mutation->coreSeq, wildCard, true);
      // An entry for both reads registers its core here too, but outside the pass: read 2 is asked
      // for it only after read 1 has been found to hold it.
      if (strands == Strands::both || strands == Strands::read2)
        entry.coreIds[1] = read2Cores.idOf(mutation->coreSeq, wildCard, strands == Strands::read2);
      m_entries.push_back(entry);
    }
  }
  // The indexes wait for the whole catalogue, since a later entry can still bring an earlier core
  // into the pass; prepareVisits then needs both of them.
  m_read1Side.cores = read1Cores.index();
  m_read2Side.cores = read2Cores.index();
  prepareVisits();
}

bool ReadMatcher::searchesLike(const MutDomainList& domains) const {
  // The equal domain count checked here, and the equal entry counts checked below, keep the
  // indexing into m_domains and m_entries within bounds.
  if (m_search != Search::indexed || domains.size() != m_domains.size()) return false;
  for (std::size_t d = 0; d < domains.size(); ++d) {
    const MutDomain& domain = *domains[d];
    const Domain& mine = m_domains[d];
    if (domain.mutationMutAr.size() != mine.entryCount || domain.canStopSearchIfMatched != mine.canStopSearchIfMatched)
      return false;
    for (std::size_t k = 0; k < mine.entryCount; ++k) {
      const Mutation& mutation = *domain.mutationMutAr[k];
      const Entry& entry = m_entries[mine.firstEntry + k];
      if (strandsOf(mutation) != entry.strands || mutation.coreSeqContainsWildCard != entry.coreSeqContainsWildCard)
        return false;
      // An entry that is never tried has no core to compare.
      if (const int read = firstReadOf(entry); read != 0 && mutation.coreSeq != coreSeqOf(entry, read)) return false;
    }
  }
  return true;
}

void ReadMatcher::prepareVisits() {
  // The side that tries an entry, and the entry's core there.
  const auto triedBy = [this](const Entry& entry) -> std::pair<ReadSide*, std::uint32_t> {
    const int read = firstReadOf(entry);
    if (read == 0) return {nullptr, 0};
    return {read == 1 ? &m_read1Side : &m_read2Side, entry.coreIds[read - 1]};
  };
  for (ReadSide* side : {&m_read1Side, &m_read2Side}) side->viaCores.first.assign(side->cores.coreCount() + 1, 0);
  // Each entry is counted one place after its core, so that the running sum below turns counts
  // into starting positions.
  for (const Entry& entry : m_entries)
    if (const auto [side, core] = triedBy(entry); side && side->cores.answerFor(core) != CoreIndex::Answer::ownSearch)
      ++side->viaCores.first[core + 1];
  for (ReadSide* side : {&m_read1Side, &m_read2Side}) {
    std::vector<std::uint32_t>& first = side->viaCores.first;
    // Cores with 2, 0 and 3 entries give 0 2 0 3 before the sum and 0 2 2 5 after it: core 1 has
    // an empty range and core 2 owns places 2 to 4.
    for (std::size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
    side->viaCores.entries.resize(first.back());
  }
  // The next free place of each core, kept apart so that `first` stays intact. Filling in
  // ascending entry order leaves each core's range in flat order.
  std::vector<std::uint32_t> filled1(m_read1Side.viaCores.first.begin(), m_read1Side.viaCores.first.end() - 1);
  std::vector<std::uint32_t> filled2(m_read2Side.viaCores.first.begin(), m_read2Side.viaCores.first.end() - 1);
  for (std::uint32_t i = 0; i < m_entries.size(); ++i) {
    const auto [side, core] = triedBy(m_entries[i]);
    if (side == nullptr) continue;  // never fits: never tried
    switch (side->cores.answerFor(core)) {
      case CoreIndex::Answer::ownSearch: m_ownSearchEntries.push_back(i); continue;
      // Such an entry is listed twice over: here for reads the pass cannot answer for, and under
      // its core below. An entry with its own search skips that second step through `continue`.
      case CoreIndex::Answer::onePassWithoutCodes: side->ofCodeCores.push_back(i); break;
      case CoreIndex::Answer::onePass: break;
    }
    std::vector<std::uint32_t>& filled = side == &m_read1Side ? filled1 : filled2;
    side->viaCores.entries[filled[core]++] = i;
  }
}

ReadMatcher::Scratch::Scratch(const ReadMatcher& matcher)
    : m_read1(matcher.m_read1Side.cores), m_read2(matcher.m_read2Side.cores) {}

template <class Found>
ReadMatcher::CoreInRead ReadMatcher::carried(const Entry& entry, Found&& found) {
  switch (entry.strands) {
    case Strands::both:
      // Read 2 is not searched when read 1 lacks the core. Otherwise the weaker finding wins,
      // which relies on the order absent, belowQuality, fits in the enum: fits in read 1 and
      // belowQuality in read 2 give belowQuality.
      if (const CoreInRead read1 = found(entry, 1); read1 != CoreInRead::absent) {
        const CoreInRead read2 = found(entry, 2);
        return read2 == CoreInRead::absent ? read2 : std::min(read1, read2);
      }
      return CoreInRead::absent;
    case Strands::read1: return found(entry, 1);
    case Strands::read2: return found(entry, 2);
    case Strands::never: break;
  }
  return CoreInRead::absent;
}

// If a domain's entries come out as below quality, absent, fits, fits, the first gains a quality
// failure, the third a match, and the fourth is not tried.
template <class Found>
bool ReadMatcher::decidePair(PairCounters counters, Found&& found) const {
  bool matched = false;
  for (const Domain& domain : m_domains) {
    bool counted = false;
    for (std::size_t i = domain.firstEntry; i < domain.firstEntry + domain.entryCount; ++i) {
      const CoreInRead pair = carried(m_entries[i], found);
      if (pair == CoreInRead::belowQuality) counters.addQualityFailure(i);
      if (pair == CoreInRead::fits) {
        counters.addMatch(i);
        counted = matched = true;
        break;
      }
    }
    if (counted && domain.canStopSearchIfMatched) break;
  }
  return matched;
}

// Gives decidePair's counts as long as `visits` is ascending: a domain's entries are then
// adjacent, and remembering the last counted domain is enough to skip the rest of it. Out of
// order, a domain could be counted twice or a stop mark take effect too early.
template <class Found>
bool ReadMatcher::decideVisits(std::span<const std::uint32_t> visits, PairCounters counters, Found&& found) const {
  bool matched = false;
  std::uint32_t countedDomain = UINT32_MAX;  // the last domain counted: its later entries are passed over
  for (const std::uint32_t i : visits) {
    const Entry& entry = m_entries[i];
    if (entry.domain == countedDomain) continue;
    const CoreInRead pair = carried(entry, found);
    if (pair == CoreInRead::belowQuality) counters.addQualityFailure(i);
    if (pair != CoreInRead::fits) continue;
    counters.addMatch(i);
    matched = true;
    if (m_domains[entry.domain].canStopSearchIfMatched) break;
    countedDomain = entry.domain;
  }
  return matched;
}

// Appends in the order the cores are reported, so the list is not yet in flat order when this
// returns.
void ReadMatcher::gatherVisits(CoreIndex::Occurrences& read, const ReadSide& side,
                               std::vector<std::uint32_t>& visits) const {
  for (const std::uint32_t core : read.foundInOnePass()) {
    const auto entries = side.viaCores.of(core);
    visits.insert(visits.end(), entries.begin(), entries.end());
  }
  if (!read.onePassAnswersCodeCores()) visits.insert(visits.end(), side.ofCodeCores.begin(), side.ofCodeCores.end());
}

bool ReadMatcher::matchPair(const ReadPairView& pair, PairCounters counters, Scratch& scratch) const {
  const auto coreAt = [](std::optional<std::size_t> at, std::string_view quality, std::size_t length) {
    if (!at) return CoreInRead::absent;
    return qualityReachesThreshold(quality, *at, length) ? CoreInRead::fits : CoreInRead::belowQuality;
  };
  if (m_search == Search::reference) {
    return decidePair(counters, [this, &pair, &coreAt](const Entry& entry, int read) {
      const std::string_view seq = read == 1 ? pair.r1Seq : pair.r2Seq;
      const std::string_view qual = read == 1 ? pair.r1Qual : pair.r2Qual;
      const std::string& coreSeq = coreSeqOf(entry, read);
      std::optional<std::size_t> at;
      if (entry.coreSeqContainsWildCard) {
        at = findSeqWithWildCard(seq, coreSeq);
      } else if (const std::size_t found = seq.find(coreSeq); found != std::string_view::npos) {
        at = found;
      }
      return coreAt(at, qual, coreSeq.size());
    });
  }
  scratch.m_read1.reset(pair.r1Seq);
  scratch.m_read2.reset(pair.r2Seq);
  // Read 2 is scanned here only for entries that search it first; the others reach it through
  // firstOccurrence once read 1 holds their core.
  std::vector<std::uint32_t>& visits = scratch.m_visits;
  visits.assign(m_ownSearchEntries.begin(), m_ownSearchEntries.end());
  // With no entry reached through a core there is nothing to gather, as entries in ofCodeCores are
  // also in viaCores.
  if (!m_read1Side.viaCores.entries.empty()) gatherVisits(scratch.m_read1, m_read1Side, visits);
  if (!m_read2Side.viaCores.entries.empty()) gatherVisits(scratch.m_read2, m_read2Side, visits);
  // The three sources interleave: own searches 5, read 1's 7 and 2, and read 2's 4 must be tried
  // as 2, 4, 5, 7.
  std::sort(visits.begin(), visits.end());
  return decideVisits(visits, counters, [this, &pair, &scratch, &coreAt](const Entry& entry, int read) {
    CoreIndex::Occurrences& occurrences = read == 1 ? scratch.m_read1 : scratch.m_read2;
    const std::ptrdiff_t at = occurrences.firstOccurrence(entry.coreIds[read - 1]);
    return coreAt(at == CoreIndex::kNotFound ? std::nullopt : std::optional(static_cast<std::size_t>(at)),
                  read == 1 ? pair.r1Qual : pair.r2Qual, entry.coreLength);
  });
}

}  // namespace tavlo
