/*
 * Lets a thread read a file while another is still writing it, and checks that it gets the same
 * bytes and the right ending. The fixture opens a writer and hands its descriptor to the growing
 * file. After that each piece is written first and announced second, and a single end call says
 * whether the whole is complete. Followers read by offset, so a read of zero bytes has to mean the
 * end and not a pause.
 */
#include "platform/GrowingFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// A private copy frees what its follower has read; any other keeps every byte.
TEST(GrowingFile, APrivateCopyFreesWhatItsFollowerHasRead) {
  for (bool privateCopy : {true, false}) {
    test::TempDir dir("tavlo-growing-release");
    AtomicFileWriter writer(dir / "copy");
    ASSERT_TRUE(writer.open());
    // Tries a hole on the still empty file first, since without hole support freed blocks could
    // not be observed. Punching requires the flag that keeps the size.
    if (::fallocate(writer.fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 4096) != 0)
      GTEST_SKIP() << "this file system has no holes";
    GrowingFile file;
    ASSERT_TRUE(file.begin(writer.fd(), privateCopy));
    // Filled with a non-zero letter, because a hole reads as zeros and a block freed too early
    // would then differ.
    const std::string block(std::size_t{1} << 20, 'A');
    constexpr int kBlocks = 40;
    for (int i = 0; i < kBlocks; ++i) ASSERT_TRUE(writer.write(block.data(), block.size()));
    file.grewTo(std::uint64_t{kBlocks} << 20);
    file.end(true);
    std::string read(block.size(), '\0');
    std::uint64_t offset = 0;
    for (ssize_t got; (got = file.readAt(offset, read.data(), read.size())) > 0;) {
      EXPECT_EQ(read.substr(0, static_cast<std::size_t>(got)), block.substr(0, static_cast<std::size_t>(got)));
      offset += static_cast<std::uint64_t>(got);
      // Released after the comparison, up to the offset where the next read starts.
      file.release(offset);
    }
    EXPECT_EQ(offset, std::uint64_t{kBlocks} << 20);
    struct stat status {};
    ASSERT_EQ(::fstat(writer.fd(), &status), 0);
    // st_blocks counts units of 512 bytes, and holes lower it while the file size stays at 40 MiB.
    // The bound of 16 MiB leaves room for some read blocks that are still held.
    const auto allocated = static_cast<std::uint64_t>(status.st_blocks) * 512;
    if (privateCopy)
      EXPECT_LT(allocated, std::uint64_t{16} << 20) << "read blocks are freed";
    else
      EXPECT_GE(allocated, std::uint64_t{kBlocks} << 20) << "a copy others may read keeps its bytes";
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
