#include "platform/LineSplitter.h"

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavlo::platform {

namespace {

constexpr std::size_t kBlock = 64;

// The LFs of the 64 bytes at `bytes`, as the bits of their places.
std::uint64_t lineFeedsIn(const char* bytes) {
  std::uint64_t feeds = 0;
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  for (std::size_t i = 0; i < kBlock; i += 16) {
    const __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(part, lf)));
    feeds |= std::uint64_t{bits} << i;
  }
#else
  for (std::size_t i = 0; i < kBlock; ++i) feeds |= std::uint64_t{bytes[i] == '\n'} << i;
#endif
  return feeds;
}

}  // namespace

// Where a whole block lies before the next CR and no line can reach the limit within it, the
// lines scanLine would find there are the block's LFs: counts them a block at a time, moving
// past whole blocks or to just after the LF that makes `lines` reach `wanted`. What is left,
// scanLine takes. The scan's fastest path: aligned, so that its loop lies the same way in every
// build (placed as it fell, it ran some 7% slower in some builds of the same code).
[[gnu::aligned(64)]] void LineSplitter::countBlocks(const char* bytes, std::size_t size, std::size_t& pos,
                                                    std::size_t& lines, std::size_t wanted, std::size_t limit) {
  firstCarriageReturn(bytes + pos, size - pos, size - pos);
  // The whole blocks before the next CR, and the lengths of a line that cannot reach the limit
  // within the next block.
  const std::size_t blocksEnd = pos + m_clear / kBlock * kBlock;
  const std::size_t shortOfLimit = limit > kBlock ? limit - kBlock : 0;
  std::size_t at = pos;
  std::size_t count = lines;
  std::size_t length = m_length;
  while (at != blocksEnd && length < shortOfLimit) {
    const std::uint64_t feeds = lineFeedsIn(bytes + at);
    if (feeds == 0) {
      length += kBlock;
      at += kBlock;
      continue;
    }
    // A block holds a line end or two: taking them one by one is cheaper than a popcount, which
    // the baseline instruction set lacks.
    for (std::uint64_t rest = feeds; rest != 0; rest &= rest - 1) {
      if (++count == wanted) {
        m_clear -= at - pos + static_cast<std::size_t>(std::countr_zero(rest)) + 1;
        pos = at + static_cast<std::size_t>(std::countr_zero(rest)) + 1;
        lines = count;
        m_length = 0;
        return;
      }
    }
    length = static_cast<std::size_t>(std::countl_zero(feeds));
    at += kBlock;
  }
  m_clear -= at - pos;
  pos = at;
  lines = count;
  m_length = length;
}

LineSplitter::Count LineSplitter::countLines(const char* bytes, std::size_t size, std::size_t wanted,
                                             std::size_t limit) {
  std::size_t pos = 0;
  std::size_t lines = 0;
  while (lines < wanted) {
    if (!m_afterCr) {
      countBlocks(bytes, size, pos, lines, wanted, limit);
      if (lines == wanted) break;
    }
    const Step step = scanLine(bytes + pos, size - pos, limit);
    pos += step.taken;
    if (step.stop != Stop::line) return {step.stop, lines, pos};
    ++lines;
  }
  return {Stop::line, lines, pos};
}

}  // namespace tavlo::platform
