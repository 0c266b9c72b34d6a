#include "scan/ReadMatcher.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "calling/Vocabulary.h"
#include "catalogue/WildCard.h"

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

}  // namespace

// A table rather than a switch: read bases are random, so branches on them mispredict.
void reverseComplementSeq(std::string& text) {
  std::size_t front = 0;
  std::size_t back = text.size();
  while (back - front > 1) {
    --back;
    const char first = complementOf(text[front]);
    text[front] = complementOf(text[back]);
    text[back] = first;
    ++front;
  }
  if (back > front) text[front] = complementOf(text[front]);
}

void reverseQual(std::string& text) { std::reverse(text.begin(), text.end()); }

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
bool ReadMatcher::decidePair(std::span<std::int64_t> counters, Found&& found) const {
  bool matched = false;
  for (const Domain& domain : m_domains) {
    bool counted = false;
    for (std::size_t i = domain.firstEntry; i < domain.firstEntry + domain.entryCount; ++i) {
      const Entry& entry = m_entries[i];
      bool fits = false;
      switch (entry.strands) {
        case Strands::both: fits = found(entry, 1) && found(entry, 2); break;
        case Strands::read1: fits = found(entry, 1); break;
        case Strands::read2: fits = found(entry, 2); break;
        case Strands::never: break;
      }
      if (fits) {
        ++counters[i];
        counted = matched = true;
        break;
      }
    }
    if (counted && domain.canStopSearchIfMatched) break;
  }
  return matched;
}

bool ReadMatcher::matchPair(const ReadPairView& pair, std::span<std::int64_t> counters, Scratch& scratch) const {
  if (m_search == Search::reference) {
    return decidePair(counters, [&pair](const Entry& entry, int read) {
      const std::string_view seq = read == 1 ? pair.r1Seq : pair.r2Seq;
      const std::string_view qual = read == 1 ? pair.r1Qual : pair.r2Qual;
      return entry.coreSeqContainsWildCard ? findCoreSeqWithWildCard(seq, entry.coreSeq, qual)
                                           : findCoreSeq(seq, entry.coreSeq, qual);
    });
  }
  scratch.m_read1.reset(pair.r1Seq);
  scratch.m_read2.reset(pair.r2Seq);
  return decidePair(counters, [&pair, &scratch](const Entry& entry, int read) {
    CoreIndex::Occurrences& occurrences = read == 1 ? scratch.m_read1 : scratch.m_read2;
    const std::ptrdiff_t at = occurrences.firstOccurrence(entry.coreId);
    return at != CoreIndex::kNotFound &&
           qualityReachesThreshold(read == 1 ? pair.r1Qual : pair.r2Qual, static_cast<std::size_t>(at),
                                   entry.coreSeq.size());
  });
}

}  // namespace tavlo
