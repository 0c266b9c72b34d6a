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
  // Signed bytes above '>' are those from '?' up, as the scalar rest below counts them.
  const __m128i below = _mm_set1_epi8(kQ30Character - 1);
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    count += __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, below))));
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
