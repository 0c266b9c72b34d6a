#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan/PackedBases.h"
#include "scan/StartsOfCores.h"

namespace tavlo {

// The distinct cores of a catalogue, prepared so that the first occurrence of every plain
// core in a read is found in one pass over the read: 16 bases of each such core (through a
// hash; 8 bases for cores shorter than 19 or with other bytes among their first 19) select it
// from a table, and only the cores so selected are compared in full, so the pass costs little
// more for 30,000 cores than for 30. The table holds a core's windows at a few offsets in a row,
// so that the pass need look only at every few positions of a read: any occurrence of the core
// covers one of those with one of its windows. The offsets are where the core is least like the
// others, so that cores alike in part (a locus's normal and mutants) seldom meet in one bucket.
// A core with ambiguity codes takes part in the same pass through the plain cores it stands
// for, which decide it in any read whose other characters (N, mostly) none of its own
// characters accepts; in a read with an ambiguity code, for cores that cannot be packed
// (shorter than 8 bases, lower case, too many expansions) and for cores left out of the pass,
// the core is searched on its own when asked for.
class CoreIndex {
  struct PatternTable;

 public:
  struct Core {
    std::string text;
    bool wildCard = false;  // compared with baseMatchesWithWildCard instead of byte for byte
    // Whether the one pass looks for the core; one left out is searched when asked for, which
    // costs less where few reads ask.
    bool inPass = true;
  };

  // Who answers where a core first occurs in a read.
  enum class Answer : std::uint8_t {
    onePass,              // the one pass, in every read
    onePassWithoutCodes,  // the one pass, in reads without a character its expansions miss
    ownSearch,            // a search of the core alone, when asked for
  };

  static constexpr std::ptrdiff_t kNotFound = -1;
  static constexpr std::ptrdiff_t kNotSearched = -2;
  // A core with ambiguity codes is expanded when it stands for at most this many plain cores
  // (two two-base codes give 4, five give 32); past it the table would hold a crowd of near
  // copies behind one prefix, and the core keeps its bit-parallel search.
  static constexpr std::size_t kMaxExpansions = 64;

  CoreIndex() = default;
  explicit CoreIndex(std::vector<Core> cores);

  std::size_t coreCount() const { return m_cores.size(); }
  const Core& core(std::size_t id) const { return m_cores[id]; }
  Answer answerFor(std::size_t id) const { return m_answer[id]; }

  // The first occurrences in one read: those the one pass finds, and those searched on their
  // own when first asked for, kept until reset. A reset costs the same for any number of cores.
  class Occurrences {
   public:
    explicit Occurrences(const CoreIndex& index);
    void reset(std::string_view read);
    // Start of the first occurrence of the core `id` in the read, or kNotFound.
    std::ptrdiff_t firstOccurrence(std::uint32_t id);
    // The cores that the one pass found in the read, in no particular order; every other core
    // it answers for is absent.
    std::span<const std::uint32_t> foundInOnePass();
    // Whether the one pass answers for the onePassWithoutCodes cores in this read.
    bool onePassAnswersCodeCores();

   private:
    // The read's bases packed, once per read, for the pass and for the window searches.
    const PackedBases& packedRead();
    // The one pass: enters the first occurrence of every pattern.
    void scanOnce();
    // The pass itself; false when the read holds a byte that hides code cores from it.
    template <bool withShortKeys>
    bool scanPass();
    // The windows of one stretch of plain bases, [begin, end) of the read.
    template <bool withShortKeys>
    void scanPlainBases(std::size_t begin, std::size_t end);
    // Compares the patterns of the key's bucket whose window may lie at `position` with the read.
    void probe(const PatternTable& table, std::uint32_t index, std::uint32_t key, std::size_t position);

    const CoreIndex* m_index;
    std::string_view m_read;
    bool m_scanned = false;
    bool m_packedRead = false;
    bool m_codeCoresAnswered = true;
    // The pass's finds and the own searches' answers; kNotSearched for a find that the pass
    // cannot vouch for in this read.
    StartsOfCores m_starts;
    std::vector<std::uint32_t> m_found;
    PackedBases m_packed;
  };

 private:
  // A text of a table: a packed core itself or one expansion of a wildcard core.
  struct PatternText {
    std::uint32_t coreId;
    std::uint32_t length;
    std::size_t plainPrefix;  // how many of its first bytes are A, C, G or T
    std::uint32_t textStart;  // into m_patternText
  };

  // Up to four windows of texts, a key's bases each from an offset of its text, field by field
  // in one cache line: a window's key is compared with all four at once, and a hit costs one line.
  struct alignas(64) Bucket {
    static constexpr std::size_t kPlaces = 4;
    std::array<std::uint32_t, kPlaces> key{};  // the windows' bases, packed
    std::array<std::uint32_t, kPlaces> coreId{};
    std::array<std::uint32_t, kPlaces> textStart{};
    std::array<std::uint32_t, kPlaces> lengthAndOffset{};  // length << kOffsetBits | offset; 0: the place is free
  };
  // 16 bits for a window's offset in its text and 16 for the text's length: a core of more bases
  // is searched on its own.
  static constexpr unsigned kOffsetBits = 16;
  static constexpr std::uint32_t kOffsetMask = (1u << kOffsetBits) - 1;

  // The windows of texts that begin with a key's bases and stride - 1 more, all plain, at
  // `stride` offsets in a row among them (leastSharedWindowStarts): a read's windows are looked
  // up at every stride-th position only.
  struct PatternTable {
    std::size_t stride = 1;
    // A key's index among 2^presentBits presence bits: the key itself for 8 bases, a hash of
    // it for 16. Its windows lie in the bucket of the index's low bits, and in the buckets after
    // it while they are full.
    bool hashed = false;
    std::uint32_t presentMask = 0;
    std::uint32_t bucketMask = 0;
    std::vector<std::uint64_t> present;
    std::vector<Bucket> buckets;  // none for an empty table

    void build(int keyBases, std::size_t windowStride, const std::vector<PatternText>& texts,
               const std::string& patternText);
    std::uint32_t indexOf(std::uint32_t key) const { return hashed ? hashOf(key) & presentMask : key; }
  };

  // Bit i set when place i of the bucket holds a window with the key.
  static std::uint32_t placesHolding(const Bucket& bucket, std::uint32_t key);

  // The upper half of a 64-bit product with an odd constant (Fibonacci hashing): each of its
  // bits depends on every base of the key.
  static std::uint32_t hashOf(std::uint32_t key) {
    return static_cast<std::uint32_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15ull) >> 32);
  }

  // Cores are told apart by 16 bases, which a read's window seldom holds by chance even for
  // 30,000 cores; shorter ones by 8. The pass looks at every kLongStride-th position for the
  // former, and as seldom for the latter as their lengths allow.
  static constexpr int kLongKeyLength = 16;
  static constexpr int kShortKeyLength = 8;
  static constexpr std::size_t kLongStride = 4;
  // So that a long window starts on a whole byte of the packed read (keyAtMultipleOfFour).
  static_assert(kLongStride == 4);

  // How a core is searched on its own; `windows`: its windows at the offsets 0 .. kLongStride - 1,
  // looked up at every kLongStride-th position of the packed read, then compared in full.
  enum class Method : std::uint8_t { packed, exact, shiftAnd, wildCardScan, windows };

  void addPattern(std::uint32_t coreId, std::string_view text);
  // Whether `count` more texts of `length` bytes fit the buckets' 32-bit text offsets and their lengths.
  bool fitTables(std::size_t count, std::size_t length) const;
  bool addExpansions(std::uint32_t coreId);
  void prepareShiftAnd(std::uint32_t id);
  void prepareWindows(std::uint32_t id);
  std::ptrdiff_t searchOne(std::uint32_t id, std::string_view read) const;
  std::ptrdiff_t searchWindows(std::uint32_t id, std::string_view read, const PackedBases& packed) const;

  std::vector<Core> m_cores;
  std::vector<Method> m_method;  // how searchOne finds a core
  std::vector<Answer> m_answer;
  bool m_passAnswers = false;  // for any core
  // Bytes other than A, C, G and T that some character of an expanded wildcard core accepts:
  // in a read that holds one, such a core may occur where none of its expansions does.
  std::array<bool, 256> m_breaksExpansions{};
  std::vector<PatternText> m_longTexts;  // until the tables are built
  std::vector<PatternText> m_shortTexts;
  PatternTable m_long;
  PatternTable m_short;
  std::string m_patternText;
  // Shift-And masks of wildcard cores up to 64 bases of plain bases and codes: bit i of mask[k]
  // is set when the text characters of class k are compatible with core character i.
  std::vector<std::array<std::uint64_t, 16>> m_shiftAndMasks;
  std::vector<std::array<std::uint32_t, kLongStride>> m_windowKeys;  // the windows' keys, by offset
  std::vector<std::uint32_t> m_searchSlot;  // per core, into m_shiftAndMasks or m_windowKeys
};

}  // namespace tavlo
