#include "scan/PackedBases.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavlo {

namespace {

#ifdef __SSE2__
// The codes of 16 bytes, four to each 32-bit lane's low byte: bits 1 and 2 of every byte,
// then pairs of bytes joined into their low byte, then pairs of those.
__m128i packedLanes(const char* bytes) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i codes = _mm_and_si128(_mm_srli_epi16(x, 1), _mm_set1_epi8(3));
  const __m128i pairs = _mm_and_si128(_mm_or_si128(codes, _mm_srli_epi16(codes, 6)), _mm_set1_epi16(0x0F));
  return _mm_and_si128(_mm_or_si128(pairs, _mm_srli_epi32(pairs, 12)), _mm_set1_epi32(0xFF));
}
#endif

}  // namespace

void PackedBases::pack(std::string_view read) {
  m_bytes.assign(read.size() / 4 + 1 + sizeof(std::uint64_t), 0);
  std::size_t i = 0;
  std::uint8_t* out = m_bytes.data();
#ifdef __SSE2__
  for (; i + 64 <= read.size(); i += 64, out += 16) {
    const __m128i low = _mm_packs_epi32(packedLanes(read.data() + i), packedLanes(read.data() + i + 16));
    const __m128i high = _mm_packs_epi32(packedLanes(read.data() + i + 32), packedLanes(read.data() + i + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
  }
  for (; i + 16 <= read.size(); i += 16, out += 4) {
    const __m128i lanes = packedLanes(read.data() + i);
    const auto four = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(lanes, lanes), lanes)));
    std::memcpy(out, &four, sizeof four);
  }
#endif
  for (; i < read.size(); ++i) m_bytes[i / 4] |= static_cast<std::uint8_t>(codeOf(read[i]) << (2 * (i % 4)));
}

}  // namespace tavlo
