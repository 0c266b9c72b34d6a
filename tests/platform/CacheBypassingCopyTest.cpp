#include "platform/CacheBypassingCopy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

using tavlo::platform::copyBypassingCache;

// Every byte arrives, none beside them is touched, whatever the alignment of either end and
// whether the size reaches a whole line of streaming stores or not.
TEST(CacheBypassingCopy, CopiesEveryByteAtAnyAlignmentAndSize) {
  std::vector<unsigned char> from(4096);
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<unsigned char>(i * 7 + 3);
  for (const std::size_t toOffset : {0u, 1u, 15u, 16u, 33u}) {
    for (const std::size_t fromOffset : {0u, 5u, 16u}) {
      for (const std::size_t size : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 127u, 1000u, 3000u}) {
        std::vector<unsigned char> to(from.size() + 128, 0xEE);
        copyBypassingCache(to.data() + toOffset, from.data() + fromOffset, size);
        for (std::size_t i = 0; i < to.size(); ++i) {
          const bool inside = i >= toOffset && i < toOffset + size;
          const unsigned char expected = inside ? from[fromOffset + i - toOffset] : 0xEE;
          ASSERT_EQ(to[i], expected) << "to +" << toOffset << ", from +" << fromOffset << ", " << size
                                     << " bytes, byte " << i;
        }
      }
    }
  }
}
