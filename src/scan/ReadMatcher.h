#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/MutDomain.h"
#include "scan/CoreIndex.h"

namespace tavlo {

// A base counts when its quality character reaches '@', compared as a signed byte: a byte
// of 128 or above is negative and so lies below.
inline constexpr signed char kQualityThreshold = '@';

// True when every quality character at position .. position + length - 1 reaches the
// threshold. A position with no quality character (a quality line shorter than its
// sequence) counts as below it.
bool qualityReachesThreshold(std::string_view quality, std::size_t position, std::size_t length);

// The first occurrence of `core` in `read`, compared byte for byte, found when the quality
// under it reaches the threshold. A later occurrence is never tried; an empty core is
// always found.
bool findCoreSeq(std::string_view read, std::string_view core, std::string_view quality);
// The same, with the ambiguity-aware character rule (baseMatchesWithWildCard).
bool findCoreSeqWithWildCard(std::string_view read, std::string_view core, std::string_view quality);

// Read 2 into read-1 orientation: reversed, then A<->T and C<->G ignoring case, every
// other character N; the result is upper case.
void reverseComplementSeq(std::string& text);
void reverseQual(std::string& text);

// The four texts of one read pair, read 2 already in read-1 orientation.
struct ReadPairView {
  std::string_view r1Seq;
  std::string_view r1Qual;
  std::string_view r2Seq;
  std::string_view r2Qual;
};

// Where a matcher counts, per entry in flat catalogue order: the pairs that fitted the entry, and
// those whose search reached it and found its core in the reads its strand rule asks for, but
// with a base under the quality threshold.
struct PairCounters {
  std::span<std::int64_t> matches;
  std::span<std::int64_t> qualityFailures;
  // Where given, gains every entry whose two counts were both 0 when it was counted: the entries
  // counted at all, so that whoever sums and clears the counts need not visit every entry.
  std::vector<std::uint32_t>* counted = nullptr;

  void addMatch(std::size_t entry) {
    noteFirstCount(entry);
    ++matches[entry];
  }
  void addQualityFailure(std::size_t entry) {
    noteFirstCount(entry);
    ++qualityFailures[entry];
  }
  void noteFirstCount(std::size_t entry) {
    if (counted != nullptr && matches[entry] == 0 && qualityFailures[entry] == 0)
      counted->push_back(static_cast<std::uint32_t>(entry));
  }
};

// The catalogue of one scan, prepared for matching read pairs. It copies what it needs, so
// the catalogue may change (counts, calls) while it is in use; once built it is only read,
// and any number of workers share one.
class ReadMatcher {
 public:
  // `indexed` finds all plain cores of a read in one pass and tries only the entries whose
  // cores it found, and those whose cores it must search on their own; `reference` tries every
  // entry with findCoreSeq and findCoreSeqWithWildCard. Both count exactly alike: an entry whose
  // core is absent from a read its strands need changes nothing, whichever way it is skipped.
  enum class Search { indexed, reference };

  explicit ReadMatcher(const MutDomainList& domains, Search search = Search::indexed);

  // Entries over all domains; counters are indexed in this flat catalogue order.
  std::size_t entryCount() const { return m_entries.size(); }

  // Whether a matcher of `domains` would count exactly as this one does: the same domains and
  // stop marks, and entries with the same strands and cores. A job's patients share one catalogue,
  // so their scans can share one matcher.
  bool searchesLike(const MutDomainList& domains) const;

  // What one worker keeps between pairs: the occurrences found in the pair in hand. It
  // refers to its matcher, which must stay where it is while the scratch is in use.
  class Scratch {
   public:
    explicit Scratch(const ReadMatcher& matcher);

   private:
    friend class ReadMatcher;
    CoreIndex::Occurrences m_read1;
    CoreIndex::Occurrences m_read2;
    std::vector<std::uint32_t> m_visits;  // the entries to try, in flat catalogue order
  };

  // Adds 1 to the match counter of the first fitting entry of every domain tried (a domain
  // that stops the search ends the pair's search when it counted it), and to the quality
  // failures of every entry tried before it whose core the pair carries below the threshold.
  // True when any entry fitted.
  bool matchPair(const ReadPairView& pair, PairCounters counters, Scratch& scratch) const;

 private:
  enum class Strands : std::uint8_t { both, read1, read2, never };
  static Strands strandsOf(const Mutation& mutation);

  struct Entry {
    Strands strands;
    bool coreSeqContainsWildCard;
    std::uint32_t domain;  // into m_domains
    // Its core among the cores of read 1's side and of read 2's, for the reads its strands search.
    std::array<std::uint32_t, 2> coreIds;
    std::uint32_t coreLength;  // the quality is judged under this many bases
  };

  // Per core, the entries to try when the one pass finds it in the read that their strands
  // search first, in flat catalogue order.
  struct EntriesOfCores {
    std::vector<std::uint32_t> first;  // entries of core k: entries[first[k] .. first[k + 1])
    std::vector<std::uint32_t> entries;
    std::span<const std::uint32_t> of(std::uint32_t core) const {
      return std::span(entries).subspan(first[core], first[core + 1] - first[core]);
    }
  };

  // The cores searched in one read, and the entries of the read's side (those whose strands
  // search it first): those reached through the cores found in it, and those of the cores with
  // codes, tried all when the read holds a character the pass cannot answer for. Read 2's pass
  // looks for the cores of the entries that search read 2 alone; the cores of entries that need
  // both reads are searched in read 2 only for pairs whose read 1 holds them.
  struct ReadSide {
    CoreIndex cores;
    EntriesOfCores viaCores;
    std::vector<std::uint32_t> ofCodeCores;
  };

  struct Domain {
    std::size_t firstEntry;
    std::size_t entryCount;
    bool canStopSearchIfMatched;
  };

  // How one read holds an entry's core: not at all, first found under a base below the
  // threshold, or first found with every base at or above it.
  enum class CoreInRead : std::uint8_t { absent, belowQuality, fits };

  // The read an entry's strands search first: 1 or 2, or 0 for an entry never tried.
  static int firstReadOf(const Entry& entry);
  const ReadSide& sideOf(int read) const { return read == 1 ? m_read1Side : m_read2Side; }
  // The entry's core as searched in read 1 or 2; the text is the same.
  const std::string& coreSeqOf(const Entry& entry, int read) const {
    return sideOf(read).cores.core(entry.coreIds[read - 1]).text;
  }
  // How the pair holds the entry's core, by its strand rule; `found(entry, read)` says how
  // read 1 or 2 holds it.
  template <class Found>
  static CoreInRead carried(const Entry& entry, Found&& found);
  // Tries every entry of every domain.
  template <class Found>
  bool decidePair(PairCounters counters, Found&& found) const;
  // Tries the entries listed, in flat catalogue order, by the same rules.
  template <class Found>
  bool decideVisits(std::span<const std::uint32_t> visits, PairCounters counters, Found&& found) const;
  void gatherVisits(CoreIndex::Occurrences& read, const ReadSide& side, std::vector<std::uint32_t>& visits) const;
  void prepareVisits();

  Search m_search;
  std::vector<Domain> m_domains;
  std::vector<Entry> m_entries;
  ReadSide m_read1Side;  // entries with the strands "R1R2" and "R1"
  ReadSide m_read2Side;  // entries with the strands "R2"
  // Entries whose cores the pass never answers for: tried in every pair.
  std::vector<std::uint32_t> m_ownSearchEntries;
};

}  // namespace tavlo
