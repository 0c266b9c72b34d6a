#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/AtomicFileWriter.h"
#include "support/TempDir.h"

using tavlo::platform::AtomicFileWriter;
using tavlo::test::readFile;
using tavlo::test::TempDir;
using tavlo::test::writeFile;

namespace {
std::size_t entriesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}
}  // namespace

TEST(AtomicFileWriter, CommitReplacesTheTargetWhole) {
  TempDir folder;
  writeFile(folder / "out.txt", "old content");
  std::string reason;
  ASSERT_TRUE(tavlo::platform::writeFileAtomically(folder / "out.txt", "new", reason)) << reason;
  EXPECT_EQ(readFile(folder / "out.txt"), "new");
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFileWriter, WithoutCommitTheTargetStaysAndNothingIsLeft) {
  TempDir folder;
  writeFile(folder / "out.txt", "old content");
  {
    AtomicFileWriter writer(folder / "out.txt");
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write("partial", 7));
    EXPECT_EQ(entriesIn(folder.path()), 2u);
    EXPECT_EQ(readFile(folder / "out.txt"), "old content");
  }
  EXPECT_EQ(readFile(folder / "out.txt"), "old content");
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFileWriter, AMissingFolderGivesTheSystemsReason) {
  TempDir folder;
  std::string reason;
  EXPECT_FALSE(tavlo::platform::writeFileAtomically(folder / "no" / "out.txt", "x", reason));
  EXPECT_EQ(reason, "No such file or directory");
}

TEST(AtomicFileWriter, TheNewFileGetsTheRequestedModeUnderTheUmask) {
  TempDir folder;
  std::string reason;
  ASSERT_TRUE(tavlo::platform::writeFileAtomically(folder / "private", "x", reason, 0600));
  struct stat info {};
  ASSERT_EQ(stat((folder / "private").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}
