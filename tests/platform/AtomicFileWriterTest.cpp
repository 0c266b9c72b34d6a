/*
 * Tests the atomic file writer on real temporary folders, both through the one-call
 * writeFileAtomically and through the open, write, commit steps of the class. A typical test
 * prepares a target, writes to it, then checks the target's content and counts the folder's
 * entries, because a leftover temporary file would raise that count. Refused writes are also
 * checked for their exact reason text. Two helpers serve the tests: one counts entries, the other
 * finds out whether the file system can hold files without a name, which changes what a
 * half-finished write leaves visible.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
// The empty braces make the end iterator. Names starting with a dot are counted, so a temporary
// file such as ".out.txt.tmp-abcdef" does not escape the count; "." and ".." are left out by the
// iterator.
std::size_t entriesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}
bool unnamedFilesSupported(const std::filesystem::path& folder) {
  // O_TMPFILE takes the folder's path and makes a file without a name in it, so the probe itself
  // leaves no entry behind. It has to be combined with write access, or the open fails whatever
  // the file system supports.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

TEST(AtomicFileWriter, CommitReplacesTheTargetWhole) {
  TempDir folder;
  writeFile(folder / "out.txt", "old content");
  std::string reason;
  ASSERT_TRUE(tavlo::platform::writeFileAtomically(folder / "out.txt", "new", reason)) << reason;
  EXPECT_EQ(readFile(folder / "out.txt"), "new");
  // One entry means the temporary file became the target and did not stay beside it.
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFileWriter, WritingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  TempDir linkFolder;
  TempDir targetFolder;
  writeFile(targetFolder / "results.tavlo", "old content");
  std::filesystem::create_symlink(targetFolder / "results.tavlo", linkFolder / "absolute");
  // A relative link is resolved from the folder it lies in, so this one leads to "absolute" there
  // and from that to results.tavlo, a chain of two links across two folders.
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
  // read_symlink gives the link's stored text without following it, so this shows that the middle
  // link of the chain was not rewritten either.
  EXPECT_EQ(std::filesystem::read_symlink(linkFolder / "relative"), "absolute");
  EXPECT_EQ(entriesIn(linkFolder.path()), 3u);  // the links only: no temporary file
  // These are results.tavlo, written twice, and new.tavlo, made through the dangling link.
  EXPECT_EQ(entriesIn(targetFolder.path()), 2u);

  // The link names itself, so following it never reaches a file and the system gives up with
  // ELOOP, whose text is expected below.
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
    // The inner block ends the writer's life without a commit, so the checks after it see what the
    // destructor leaves.
    AtomicFileWriter writer(folder / "out.txt");
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write("partial", 7));
    // An unnamed temporary file shows in no folder listing.
    EXPECT_EQ(entriesIn(folder.path()), unnamedFilesSupported(folder.path()) ? 1u : 2u);
    EXPECT_EQ(readFile(folder / "out.txt"), "old content");
  }
  EXPECT_EQ(readFile(folder / "out.txt"), "old content");
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFileWriter, AProcessKilledBeforeTheCommitLeavesNoTemporaryFile) {
  TempDir folder;
  if (!unnamedFilesSupported(folder.path())) GTEST_SKIP() << "this file system has no unnamed files";
  writeFile(folder / "out.txt", "old content");
  // The child reports through its exit status alone: a failed gtest assertion there would be
  // recorded in the child's copy of the test state and be lost to the parent.
  const pid_t child = fork();
  if (child == 0) {
    AtomicFileWriter writer(folder / "out.txt");
    const bool written = writer.open() && writer.write("partial", 7);
    _exit(written ? 0 : 1);  // ends without the destructor's clean-up, as a killed process would
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Without this check a child that failed to open or write would also leave the folder clean, and
  // the test would pass without having tested a half-finished write.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(entriesIn(folder.path()), 1u);
  EXPECT_EQ(readFile(folder / "out.txt"), "old content");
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
  // 0600 grants nothing to group or others, so a usual umask such as 022 takes no bit from it and
  // the exact value can be expected.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicFileWriter, AReplacedFileKeepsItsOwnerAndModeWhenAsked) {
  TempDir folder;
  const auto target = folder / "shared.txt";
  writeFile(target, "old");
  // The mode is set explicitly because the one given at creation depends on the umask.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // Giving a file to another owner needs privileges, so the ownership half of the test runs only
  // as root; the mode half runs for any user.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  }
  AtomicFileWriter writer(target);
  // The request is made before open(), so it is known before the temporary file exists.
  writer.keepOwnerAndModeOfReplacedFile();
  ASSERT_TRUE(writer.open() && writer.write("new", 3) && writer.commit()) << writer.failure();
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(readFile(target), "new");
  // The mask 07777 also covers the set-user-ID, set-group-ID and sticky bits, so a stray one would
  // fail the test.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  // Without being asked, the new file has the writer's mode, as a new file would.
  std::string reason;
  // The target has mode 0640 at this point, so finding 0600 afterwards shows that the mode came
  // from the argument and not from the replaced file.
  ASSERT_TRUE(tavlo::platform::writeFileAtomically(target, "newer", reason, 0600)) << reason;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicFileWriter, NeverRenamesOverAFifoOrAFolder) {
  TempDir folder;
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(folder / "folder");
  std::string reason;
  // A plain rename would silently put a regular file in the place of the FIFO, so the refusal has
  // to come from the writer. The expected reason for the folder below is the system's own text for
  // EISDIR.
  EXPECT_FALSE(tavlo::platform::writeFileAtomically(folder / "fifo", "x", reason));
  EXPECT_EQ(reason, "it is not a regular file, and only a regular file is replaced");
  EXPECT_FALSE(tavlo::platform::writeFileAtomically(folder / "folder", "x", reason));
  EXPECT_EQ(reason, "Is a directory");
  struct stat info {};
  ASSERT_EQ(::stat((folder / "fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  // Still just the FIFO and the folder: neither refusal left a temporary file.
  EXPECT_EQ(entriesIn(folder.path()), 2u);
}

// ".<name>.tmp-XXXXXX" adds 12 bytes: a name that fits the folder is shortened in it, never
// inside a UTF-8 character.
TEST(AtomicFileWriter, TheTemporaryNameOfALongNameFitsTheFolder) {
  TempDir folder;
  // With the 12 added bytes the names would come to 262 and 267, both over the usual limit of 255
  // for one name. 255 is itself the longest valid target name.
  for (const std::string& name : {std::string(250, 'n'), std::string(255, 'n')}) {
    SCOPED_TRACE(name.size());
    std::string reason;
    ASSERT_TRUE(tavlo::platform::writeFileAtomically(folder / name, "written", reason)) << reason;
    EXPECT_EQ(readFile(folder / name), "written");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
    // Removing the file lets the next round expect a single entry again.
    std::filesystem::remove(folder / name);
  }
  std::string accented;
  for (int i = 0; i < 125; ++i) accented += "\xC3\xA9";  // "é" 125 times: 250 bytes
  const std::string temporary =
      tavlo::platform::temporaryNameFor(folder / accented, "abcdef", 255).filename().string();
  // The limit leaves 255 - 12 = 243 bytes for the name. At two bytes a character that holds 121
  // whole ones, 242 bytes, so the result stays one byte below the limit.
  EXPECT_EQ(temporary.size(), 254u);  // 1 + 242 + 5 + 6: 243 bytes of the name would cut a character
  EXPECT_EQ(temporary.substr(0, 3), ".\xC3\xA9");
  EXPECT_TRUE(temporary.ends_with("\xC3\xA9.tmp-abcdef"));
  EXPECT_EQ(tavlo::platform::temporaryNameFor(folder / "short", "abcdef", 255), folder / ".short.tmp-abcdef");
}
