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
// are compared in full. Cores that cannot be packed (shorter, lower case, ambiguity codes)
// are searched one by one when asked for.
class CoreIndex {
 public:
  struct Core {
    std::string text;
    bool wildCard = false;  // compared with baseMatchesWithWildCard instead of byte for byte
  };

  static constexpr std::ptrdiff_t kNotFound = -1;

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

  void scanPacked(std::string_view read, std::ptrdiff_t* start) const;
  std::ptrdiff_t searchOne(std::uint32_t id, std::string_view read) const;

  std::vector<Core> m_cores;
  std::vector<Method> m_method;
  std::vector<std::ptrdiff_t> m_initialStart;  // kNotFound for packed cores, else kNotSearched
  std::vector<std::uint64_t> m_prefixPresent;  // one bit per packed prefix
  std::vector<std::uint32_t> m_prefixFirst;    // cores of prefix k: m_prefixCores[first[k] .. first[k+1])
  std::vector<std::uint32_t> m_prefixCores;
  // Shift-And masks of wildcard cores up to 64 bases: bit i of mask[c] is set when the text
  // character c is compatible with core character i.
  std::vector<std::array<std::uint64_t, 256>> m_shiftAndMasks;
  std::vector<std::uint32_t> m_shiftAndSlot;  // per core, into m_shiftAndMasks
};

}  // namespace tavlo
