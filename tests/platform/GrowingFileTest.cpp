#include "platform/GrowingFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFileWriter.h"
#include "support/TempDir.h"

namespace tavlo::platform {
namespace {

// Reads the whole file as a follower does, from offset 0 until the end; false when it ended
// incomplete (errno then ECANCELED).
bool follow(GrowingFile& file, std::string& text) {
  char buffer[7];  // small, so that reads end inside the writer's pieces
  // The text gathered so far is also the next offset, so a short read loses nothing: after 7 bytes
  // the next call asks for offset 7.
  for (;;) {
    const ssize_t got = file.readAt(text.size(), buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

class GrowingFileTest : public ::testing::Test {
 protected:
  // The writer must be open before its descriptor exists to be handed over, and begin must come
  // before any follower reads.
  void SetUp() override {
    m_writer.emplace(m_dir / "copy");
    ASSERT_TRUE(m_writer->open());
    ASSERT_TRUE(m_file.begin(m_writer->fd()));
  }
  // Writes the pieces one by one, announcing each, then ends the file.
  void write(const std::vector<std::string>& pieces, bool complete) {
    // Announcements carry the total size, not the growth: pieces of 8 and 8 bytes announce 8, then
    // 16. Announcing after the write keeps followers away from bytes not yet there.
    std::uint64_t size = 0;
    for (const std::string& piece : pieces) {
      ASSERT_TRUE(m_writer->write(piece.data(), piece.size()));
      size += piece.size();
      m_file.grewTo(size);
      std::this_thread::yield();
    }
    m_file.end(complete);
  }

  test::TempDir m_dir{"tavlo-growing"};
  std::optional<AtomicFileWriter> m_writer;
  GrowingFile m_file;
};

TEST_F(GrowingFileTest, AFollowerReadsEveryByteAsItIsWrittenAndThenTheEnd) {
  std::vector<std::string> pieces;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    pieces.push_back("piece " + std::to_string(i) + "\n");
    expected += pieces.back();
  }
  std::string followed;
  bool complete = false;
  std::thread reader([&] { complete = follow(m_file, followed); });
  write(pieces, true);
  reader.join();
  EXPECT_TRUE(complete);
  EXPECT_EQ(followed, expected);
  // The file keeps what a follower read, even after the writer let go of it unnamed.
  m_writer.reset();
  std::string again;
  EXPECT_TRUE(follow(m_file, again));
  EXPECT_EQ(again, expected);
}

TEST_F(GrowingFileTest, AFileThatEndsIncompleteStopsItsFollowersWhereverTheyAre) {
  std::string followed;
  // Starts as true, so that the false expected below can come only from the follower.
  bool complete = true;
  std::thread reader([&] { complete = follow(m_file, followed); });
  write({"a first piece\n", "a second piece\n"}, false);
  reader.join();
  EXPECT_FALSE(complete);
  char byte;
  EXPECT_EQ(m_file.readAt(0, &byte, 1), -1) << "bytes of an incomplete file are of no use";
  EXPECT_EQ(errno, ECANCELED);
}

// Copies the bytes into the ring as room frees, the way a copy's writer does.
void append(GrowingFile& ring, const char* bytes, std::size_t size) {
  while (size > 0) {
    const std::span<unsigned char> room = ring.ringRoom();
    const std::size_t piece = std::min(size, room.size());
    std::memcpy(room.data(), bytes, piece);
    ring.ringFilled(piece);
    bytes += piece;
    size -= piece;
  }
}

// A ring in memory: the reader gets every byte in order, however the writer's pieces and the
// reader's reads fall across the ring's end, and the writer is never more than the ring ahead.
TEST(GrowingFile, ARingHandsOverEveryByteAndHoldsNoMoreThanItsCapacity) {
  for (const std::size_t capacity : {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{1} << 16}) {
    GrowingFile ring;
    ring.beginRing(capacity);
    std::string expected;
    for (int i = 0; i < 3000; ++i) expected += "piece " + std::to_string(i) + "\n";
    std::atomic<std::uint64_t> read{0};
    std::uint64_t mostAhead = 0;
    std::thread writer([&] {
      for (std::size_t at = 0; at < expected.size();) {
        const std::size_t piece = std::min<std::size_t>(expected.size() - at, 1 + at % 23);
        append(ring, expected.data() + at, piece);
        at += piece;
        // Every byte but the last `capacity` has been read once append returns.
        mostAhead = std::max<std::uint64_t>(mostAhead, at - std::min<std::uint64_t>(at, read.load()));
      }
      ring.end(true);
    });
    std::string followed;
    for (;;) {
      char buffer[7];
      const ssize_t got = ring.readAt(followed.size(), buffer, sizeof buffer);
      ASSERT_GE(got, 0);
      if (got == 0) break;
      followed.append(buffer, static_cast<std::size_t>(got));
      read.store(followed.size());
    }
    writer.join();
    EXPECT_TRUE(followed == expected) << "capacity " << capacity;
    EXPECT_LE(mostAhead, capacity + 7) << "capacity " << capacity;  // the reader's last read may be under way
  }
}

// A ring whose reader has gone never holds its writer up, and one that ends incomplete stops its
// reader: the two ways a copy in memory ends without being read to its end.
TEST(GrowingFile, ARingLetsItsWriterGoOnceItsReaderLeavesAndStopsItsReaderWhenItEndsIncomplete) {
  {
    GrowingFile ring;
    ring.beginRing(16);
    const std::string bytes(1000, 'A');
    std::thread writer([&] {
      for (int i = 0; i < 100; ++i) append(ring, bytes.data(), bytes.size());
      ring.end(true);
    });
    char buffer[8];
    ASSERT_EQ(ring.readAt(0, buffer, sizeof buffer), 8);
    ring.leave();
    writer.join();  // would wait forever on a full ring
  }
  {
    GrowingFile ring;
    ring.beginRing(16);
    std::thread writer([&] {
      append(ring, "0123456789", 10);
      ring.end(false);
    });
    char buffer[4];
    ssize_t got = 0;
    std::uint64_t offset = 0;
    while ((got = ring.readAt(offset, buffer, sizeof buffer)) > 0) offset += static_cast<std::uint64_t>(got);
    writer.join();
    EXPECT_EQ(got, -1);
    EXPECT_EQ(errno, ECANCELED);
  }
}

TEST(GrowingFile, OneThatNeverBeganEndsIncompleteForItsFollowers) {
  GrowingFile file;
  // Claiming completeness does not help here: without begin there is no file to read from.
  file.end(true);
  char byte;
  EXPECT_EQ(file.readAt(0, &byte, 1), -1);
  EXPECT_EQ(errno, ECANCELED);
}

}  // namespace
}  // namespace tavlo::platform
