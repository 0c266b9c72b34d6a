#include "scan/ReadMatcher.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "calling/Vocabulary.h"
#include "catalogue/WildCard.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavlo {

bool qualityReachesThreshold(std::string_view quality, std::size_t position, std::size_t length) {
  if (length == 0) return true;
  if (position > quality.size() || length > quality.size() - position) return false;
  return std::none_of(quality.begin() + static_cast<std::ptrdiff_t>(position),
                      quality.begin() + static_cast<std::ptrdiff_t>(position + length),
                      [](char q) { return static_cast<signed char>(q) < kQualityThreshold; });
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

char complementOf(char c) { return kComplements[static_cast<unsigned char>(c)]; }

#ifdef __SSE2__
// The 16 bytes in reverse order.
__m128i reversed(__m128i x) {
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
  if (back > front) text[front] = eachByte(text[front]);
}

}  // namespace

// A table rather than a switch: read bases are random, so branches on them mispredict.
void reverseComplementSeq(std::string& text) { reverseInPlace<true>(text); }

void reverseQual(std::string& text) { reverseInPlace<false>(text); }

ReadMatcher::ReadMatcher(const MutDomainList& domains, Search search) : m_search(search) {
  // Entries that share a core (and its kind of comparison) share one search per read.
  std::map<std::pair<bool, std::string>, std::uint32_t> coreIds;
  std::vector<CoreIndex::Core> cores;
  for (const MutDomainPtr& domain : domains) {
    m_domains.push_back({m_entries.size(), domain->mutationMutAr.size(), domain->canStopSearchIfMatched});
    for (const MutationPtr& mutation : domain->mutationMutAr) {
      Strands strands = Strands::never;
      if (mutation->strandRequiredToRead == vocabulary::kStrandsBoth) strands = Strands::both;
      else if (mutation->strandRequiredToRead == vocabulary::kStrandsRead1) strands = Strands::read1;
      else if (mutation->strandRequiredToRead == vocabulary::kStrandsRead2) strands = Strands::read2;
      const bool wildCard = mutation->coreSeqContainsWildCard;
      auto [it, added] = coreIds.try_emplace({wildCard, mutation->coreSeq}, static_cast<std::uint32_t>(cores.size()));
      if (added) cores.push_back({mutation->coreSeq, wildCard});
      m_entries.push_back({strands, wildCard, it->second, mutation->coreSeq});
    }
  }
  m_cores = CoreIndex(std::move(cores));
}

ReadMatcher::Scratch::Scratch(const ReadMatcher& matcher) : m_read1(matcher.m_cores), m_read2(matcher.m_cores) {}

template <class Found>
bool ReadMatcher::decidePair(PairCounters counters, Found&& found) const {
  bool matched = false;
  for (const Domain& domain : m_domains) {
    bool counted = false;
    for (std::size_t i = domain.firstEntry; i < domain.firstEntry + domain.entryCount; ++i) {
      const Entry& entry = m_entries[i];
      CoreInRead pair = CoreInRead::absent;
      switch (entry.strands) {
        case Strands::both:
          if (const CoreInRead read1 = found(entry, 1); read1 != CoreInRead::absent) {
            const CoreInRead read2 = found(entry, 2);
            pair = read2 == CoreInRead::absent ? read2 : std::min(read1, read2);
          }
          break;
        case Strands::read1: pair = found(entry, 1); break;
        case Strands::read2: pair = found(entry, 2); break;
        case Strands::never: break;
      }
      if (pair == CoreInRead::belowQuality) ++counters.qualityFailures[i];
      if (pair == CoreInRead::fits) {
        ++counters.matches[i];
        counted = matched = true;
        break;
      }
    }
    if (counted && domain.canStopSearchIfMatched) break;
  }
  return matched;
}

bool ReadMatcher::matchPair(const ReadPairView& pair, PairCounters counters, Scratch& scratch) const {
  const auto coreAt = [](std::optional<std::size_t> at, std::string_view quality, std::size_t length) {
    if (!at) return CoreInRead::absent;
    return qualityReachesThreshold(quality, *at, length) ? CoreInRead::fits : CoreInRead::belowQuality;
  };
  if (m_search == Search::reference) {
    return decidePair(counters, [&pair, &coreAt](const Entry& entry, int read) {
      const std::string_view seq = read == 1 ? pair.r1Seq : pair.r2Seq;
      const std::string_view qual = read == 1 ? pair.r1Qual : pair.r2Qual;
      std::optional<std::size_t> at;
      if (entry.coreSeqContainsWildCard) {
        at = findSeqWithWildCard(seq, entry.coreSeq);
      } else if (const std::size_t found = seq.find(entry.coreSeq); found != std::string_view::npos) {
        at = found;
      }
      return coreAt(at, qual, entry.coreSeq.size());
    });
  }
  scratch.m_read1.reset(pair.r1Seq);
  scratch.m_read2.reset(pair.r2Seq);
  return decidePair(counters, [&pair, &scratch, &coreAt](const Entry& entry, int read) {
    CoreIndex::Occurrences& occurrences = read == 1 ? scratch.m_read1 : scratch.m_read2;
    const std::ptrdiff_t at = occurrences.firstOccurrence(entry.coreId);
    return coreAt(at == CoreIndex::kNotFound ? std::nullopt : std::optional(static_cast<std::size_t>(at)),
                  read == 1 ? pair.r1Qual : pair.r2Qual, entry.coreSeq.size());
  });
}

}  // namespace tavlo
