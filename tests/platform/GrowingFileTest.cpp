#include "platform/GrowingFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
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
  for (;;) {
    const ssize_t got = file.readAt(text.size(), buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

class GrowingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_writer.emplace(m_dir / "copy");
    ASSERT_TRUE(m_writer->open());
    ASSERT_TRUE(m_file.begin(m_writer->fd()));
  }
  // Writes the pieces one by one, announcing each, then ends the file.
  void write(const std::vector<std::string>& pieces, bool complete) {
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
  bool complete = true;
  std::thread reader([&] { complete = follow(m_file, followed); });
  write({"a first piece\n", "a second piece\n"}, false);
  reader.join();
  EXPECT_FALSE(complete);
  char byte;
  EXPECT_EQ(m_file.readAt(0, &byte, 1), -1) << "bytes of an incomplete file are of no use";
  EXPECT_EQ(errno, ECANCELED);
}

TEST(GrowingFile, OneThatNeverBeganEndsIncompleteForItsFollowers) {
  GrowingFile file;
  file.end(true);
  char byte;
  EXPECT_EQ(file.readAt(0, &byte, 1), -1);
  EXPECT_EQ(errno, ECANCELED);
}

}  // namespace
}  // namespace tavlo::platform
