#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

TEST(AtomicFileWriter, WritingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  TempDir linkFolder;
  TempDir targetFolder;
  writeFile(targetFolder / "results.tavlo", "old content");
  std::filesystem::create_symlink(targetFolder / "results.tavlo", linkFolder / "absolute");
  std::filesystem::create_symlink("absolute", linkFolder / "relative");  // a link to the link
  std::filesystem::create_symlink(targetFolder / "new.tavlo", linkFolder / "dangling");
  const std::vector<std::pair<std::string, std::filesystem::path>> cases = {
      {"absolute", targetFolder / "results.tavlo"},
      {"relative", targetFolder / "results.tavlo"},
      {"dangling", targetFolder / "new.tavlo"},  // made where the link leads
  };
  for (const auto& [link, target] : cases) {
    std::string reason;
    ASSERT_TRUE(tavlo::platform::writeFileAtomically(linkFolder / link, "written through " + link, reason)) << reason;
    EXPECT_TRUE(std::filesystem::is_symlink(linkFolder / link)) << link;
    EXPECT_EQ(readFile(target), "written through " + link);
  }
  EXPECT_EQ(std::filesystem::read_symlink(linkFolder / "relative"), "absolute");
  EXPECT_EQ(entriesIn(linkFolder.path()), 3u);  // the links only: no temporary file
  EXPECT_EQ(entriesIn(targetFolder.path()), 2u);

  std::filesystem::create_symlink("loop", linkFolder / "loop");
  std::string reason;
  EXPECT_FALSE(tavlo::platform::writeFileAtomically(linkFolder / "loop", "never", reason));
  EXPECT_EQ(reason, "Too many levels of symbolic links");
  EXPECT_TRUE(std::filesystem::is_symlink(linkFolder / "loop"));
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
