#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

// The distinct cores of a catalogue, prepared so that the first occurrence of every plain
// core in a read is found in one pass over the read: the first kPrefixLength bases of each
// such core, packed two bits a base, select it from a table, and only the cores so selected
// are compared in full. A core with ambiguity codes takes part in the same pass through the
// plain cores it stands for, which decide it in a read of A, C, G and T only; in any other
// read, and for cores that cannot be packed (shorter, lower case, too many expansions), the
// core is searched on its own when asked for.
class CoreIndex {
 public:
  struct Core {
    std::string text;
    bool wildCard = false;  // compared with baseMatchesWithWildCard instead of byte for byte
  };

  static constexpr std::ptrdiff_t kNotFound = -1;
  // A core with ambiguity codes is expanded when it stands for at most this many plain cores
  // (two two-base codes give 4, five give 32); past it the table would hold a crowd of near
  // copies behind one prefix, and the core keeps its bit-parallel search.
  static constexpr std::size_t kMaxExpansions = 64;

  CoreIndex() = default;
  explicit CoreIndex(std::vector<Core> cores);

  std::size_t coreCount() const { return m_cores.size(); }
  const Core& core(std::size_t id) const { return m_cores[id]; }

  // The first occurrences in one read, found when first asked for and kept until reset.
  class Occurrences {
   public:
    explicit Occurrences(const CoreIndex& index);
    void reset(std::string_view read);
    // Start of the first occurrence of the core `id` in the read, or kNotFound.
    std::ptrdiff_t firstOccurrence(std::uint32_t id);

   private:
    const CoreIndex* m_index;
    std::string_view m_read;
    bool m_packedScanDone = false;
    std::vector<std::ptrdiff_t> m_start;
  };

 private:
  // 8 bases: a 65536-entry table whose presence bits (8 KiB) stay in the first-level cache.
  static constexpr int kPrefixLength = 8;
  static constexpr std::uint32_t kPrefixCount = 1u << (2 * kPrefixLength);
  static constexpr std::ptrdiff_t kNotSearched = -2;

  enum class Method : std::uint8_t { packed, exact, shiftAnd, wildCardScan };

  // A plain text of the table: a packed core itself or one expansion of a wildcard core.
  struct Pattern {
    std::uint32_t coreId;
    std::uint32_t length;
    std::size_t textStart;  // into m_patternText
  };

  void addPattern(std::uint32_t coreId, std::string_view text, std::vector<std::uint32_t>& prefixOfPattern);
  bool addExpansions(std::uint32_t coreId, std::vector<std::uint32_t>& prefixOfPattern);
  void prepareShiftAnd(std::uint32_t id);
  // Enters every first occurrence of a pattern in `start`; true when the read holds A, C, G
  // and T only.
  bool scanPacked(std::string_view read, std::ptrdiff_t* start) const;
  std::ptrdiff_t searchOne(std::uint32_t id, std::string_view read) const;

  std::vector<Core> m_cores;
  std::vector<Method> m_method;                // how searchOne finds a core
  std::vector<std::ptrdiff_t> m_initialStart;  // kNotFound where the one pass decides, else kNotSearched
  std::vector<std::uint32_t> m_expandedCores;  // decided by the one pass in plain reads only
  std::vector<std::uint64_t> m_prefixPresent;  // one bit per packed prefix
  std::vector<std::uint32_t> m_prefixFirst;    // patterns of prefix k: m_patterns[first[k] .. first[k+1])
  std::vector<Pattern> m_patterns;
  std::string m_patternText;
  // Shift-And masks of wildcard cores up to 64 bases: bit i of mask[c] is set when the text
  // character c is compatible with core character i.
  std::vector<std::array<std::uint64_t, 256>> m_shiftAndMasks;
  std::vector<std::uint32_t> m_shiftAndSlot;  // per core, into m_shiftAndMasks
};

}  // namespace tavlo
