#include "platform/CacheBypassingCopy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavlo::platform {

void copyBypassingCache(unsigned char* to, const unsigned char* from, std::size_t size) {
#if defined(__SSE2__)
  constexpr std::size_t kVector = 16;
  constexpr std::size_t kLine = 64;
  // Up to the first aligned vector as usual, then whole lines of streaming stores.
  const std::size_t head = std::min(size, (kVector - reinterpret_cast<std::uintptr_t>(to) % kVector) % kVector);
  std::memcpy(to, from, head);
  std::size_t at = head;
  for (; at + kLine <= size; at += kLine) {
    for (std::size_t v = 0; v < kLine; v += kVector) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + v));
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + at + v), bytes);
    }
  }
  std::memcpy(to + at, from + at, size - at);
  // Streaming stores are not ordered with the stores that announce the bytes: fenced here.
  _mm_sfence();
#else
  std::memcpy(to, from, size);
#endif
}

}  // namespace tavlo::platform
