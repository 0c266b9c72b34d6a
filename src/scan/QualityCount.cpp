#include "scan/QualityCount.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavlo {

std::int64_t countQ30(std::string_view quality) {
  const char* at = quality.data();
  const char* const end = at + quality.size();
  std::int64_t count = 0;
#ifdef __SSE2__
  // Signed bytes above '>' are those from '?' up, as the scalar rest below counts them. Each
  // byte lane counts its own (a match's mask is -1), at most 255 times before the lanes are
  // summed: no popcount, which without POPCNT in the baseline is a call per vector.
  const __m128i below = _mm_set1_epi8(kQ30Character - 1);
  const __m128i zero = _mm_setzero_si128();
  while (end - at >= 16) {
    __m128i lanes = zero;
    for (int round = 0; round < 255 && end - at >= 16; ++round, at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      lanes = _mm_sub_epi8(lanes, _mm_cmpgt_epi8(bytes, below));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
  }
#endif
  for (; at != end; ++at) count += static_cast<signed char>(*at) >= kQ30Character ? 1 : 0;
  return count;
}

void addRead(ReadQualityFigures& figures, std::string_view seq, std::string_view quality) {
  ++figures.reads;
  figures.bases += static_cast<std::int64_t>(seq.size());
  figures.q30Bases += countQ30(quality.substr(0, std::min(seq.size(), quality.size())));
}

}  // namespace tavlo
