/*
 * Checks, by comparing the addresses of taken buffers, that one given back is reused, that buffers
 * held together are distinct, and that a default-constructed one is empty.
 */
#include "platform/BufferCache.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tavlo::platform {
namespace {

TEST(BufferCache, ABufferGivenBackIsTakenAgainAndTwoHeldAtOnceAreTwo) {
  unsigned char* first = nullptr;
  {
    // The end of this scope gives the buffer back; only its address lives on, in `first`, to be
    // compared.
    const CachedBuffer buffer = CachedBuffer::take();
    ASSERT_EQ(buffer.size(), CachedBuffer::kCachedBufferBytes);
    first = buffer.data();
    buffer.bytes().back() = 7;  // the whole size is there to write
  }
  const CachedBuffer again = CachedBuffer::take();
  EXPECT_EQ(again.data(), first);
  const CachedBuffer other = CachedBuffer::take();
  EXPECT_NE(other.data(), again.data());

  // Moved, a buffer goes back once, from where it was moved to.
  CachedBuffer moved = CachedBuffer::take();
  unsigned char* const movedBytes = moved.data();
  CachedBuffer target = std::move(moved);
  EXPECT_EQ(moved.size(), 0u);
  EXPECT_EQ(target.data(), movedBytes);
  // Assigning an empty buffer makes `target` give its bytes back, while `again` and `other` still
  // hold theirs.
  target = CachedBuffer();
  std::set<unsigned char*> taken;
  // Keeps all three buffers in use at once, so that bytes given back twice would show as a
  // repeated address.
  std::vector<CachedBuffer> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(CachedBuffer::take());
    EXPECT_TRUE(taken.insert(held.back().data()).second) << "a buffer in use is never handed out twice";
  }
  EXPECT_EQ(taken.count(movedBytes), 1u);
}

TEST(BufferCache, AnEmptyBufferHoldsNothing) {
  const CachedBuffer none;
  EXPECT_EQ(none.size(), 0u);
  EXPECT_TRUE(none.bytes().empty());
}

}  // namespace
}  // namespace tavlo::platform
