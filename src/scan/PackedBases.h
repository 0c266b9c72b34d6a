#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tavlo {

// A read's bytes two bits each, four to a byte, the first in the low bits: the key of the up to
// 16 bases from any position is then one load and a shift. A, C, G and T have codes of their
// own (bits 1 and 2 of their letters: A 0, C 1, T 2, G 3); other bytes get some code too, so a
// key holds bases only where the caller knows the window to be plain.
class PackedBases {
 public:
  static std::uint32_t codeOf(char byte) { return (static_cast<unsigned char>(byte) >> 1) & 3u; }

  // The key of the first `bases` bytes of `text` (at most 16), packed alike.
  static std::uint32_t keyOf(std::string_view text, int bases) {
    std::uint32_t key = 0;
    for (int i = bases; i-- > 0;) key = (key << 2) | codeOf(text[static_cast<std::size_t>(i)]);
    return key;
  }

  void pack(std::string_view read);

  // The key of the 16 bytes from `position`, a multiple of four: one load of whole bytes.
  std::uint32_t keyAtMultipleOfFour(std::size_t position) const {
    std::uint32_t key;
    std::memcpy(&key, m_bytes.data() + position / 4, sizeof key);
    return key;
  }

  // The key of the `bases` bytes (at most 16) from `position`; the window must lie in the read.
  std::uint32_t keyAt(std::size_t position, int bases) const {
    std::uint64_t word;
    std::memcpy(&word, m_bytes.data() + position / 4, sizeof word);
    word >>= 2 * (position % 4);
    return static_cast<std::uint32_t>(word & ((std::uint64_t{1} << (2 * bases)) - 1));
  }

 private:
  std::vector<std::uint8_t> m_bytes;  // with a word's room past the read for keyAt's loads
};

}  // namespace tavlo
