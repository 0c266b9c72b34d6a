#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavlo {

namespace wildcard_detail {

// The plain bases a character stands for, one bit each (A 1, C 2, G 4, T 8); 0 for any
// character that is neither a plain base nor an ambiguity code.
constexpr std::uint8_t basesOf(unsigned char c) {
  switch (c) {
    case 'A': return 0b0001;
    case 'C': return 0b0010;
    case 'G': return 0b0100;
    case 'T': return 0b1000;
    case 'R': return 0b0101;  // A G
    case 'Y': return 0b1010;  // C T
    case 'S': return 0b0110;  // C G
    case 'W': return 0b1001;  // A T
    case 'K': return 0b1100;  // G T
    case 'M': return 0b0011;  // A C
    case 'B': return 0b1110;  // C G T
    case 'D': return 0b1101;  // A G T
    case 'H': return 0b1011;  // A C T
    case 'V': return 0b0111;  // A C G
    default: return 0;
  }
}

constexpr bool isPlainBase(unsigned char c) { return c == 'A' || c == 'C' || c == 'G' || c == 'T'; }

constexpr bool compatible(unsigned char text, unsigned char pattern) {
  if (text == pattern) return true;
  const bool codeFacesBase = (isPlainBase(text) && !isPlainBase(pattern)) ||
                             (isPlainBase(pattern) && !isPlainBase(text));
  return codeFacesBase && (basesOf(text) & basesOf(pattern)) != 0;
}

// One bit per (text, pattern) byte pair: 8 KB, small enough to stay in the L1 cache.
using PairTable = std::array<std::uint64_t, 256 * 256 / 64>;

constexpr PairTable makePairTable() {
  PairTable table{};
  for (unsigned text = 0; text < 256; ++text)
    for (unsigned pattern = 0; pattern < 256; ++pattern)
      if (compatible(static_cast<unsigned char>(text), static_cast<unsigned char>(pattern))) {
        const unsigned index = text * 256 + pattern;
        table[index / 64] |= std::uint64_t{1} << (index % 64);
      }
  return table;
}

inline constexpr PairTable kPairTable = makePairTable();

}  // namespace wildcard_detail

// The character rule of every ambiguity-aware comparison: the same byte, or an IUPAC
// ambiguity code (R Y S W K M B D H V, upper case) on either side facing one of the plain
// bases A C G T it stands for. Two different codes never match; N matches only N; lower
// case matches only itself. Inline, one table lookup: it is the matcher's inner loop.
inline bool baseMatchesWithWildCard(char text, char pattern) {
  const unsigned index = static_cast<unsigned char>(text) * 256u + static_cast<unsigned char>(pattern);
  return (wildcard_detail::kPairTable[index / 64] >> (index % 64)) & 1u;
}

// Start of the first occurrence of `pattern` in `text` under the character rule; an empty
// pattern is found at 0, a pattern longer than the text never.
std::optional<std::size_t> findSeqWithWildCard(std::string_view text, std::string_view pattern);

// True when `seq` holds any character other than A, C, G and T (either case).
bool containsWildCard(std::string_view seq);

}  // namespace tavlo
