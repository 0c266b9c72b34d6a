// How an output is written, by what its path names: platform::writeOutputFile and its parts.

#include "platform/OutputFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace tavlo::platform;
using tavlo::test::readFile;
using tavlo::test::TempDir;
using tavlo::test::writeFile;

namespace {

// A failed stat gives 0, which matches no file type, so S_ISCHR and S_ISFIFO are false for a path
// that has gone. stat follows symbolic links, so the mode is that of the target.
mode_t modeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Counts whatever is in the folder, hidden names too, so a temporary file left beside the output
// shows as one entry too many.
std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

}  // namespace

TEST(OutputFile, ARegularFileIsReplacedWholeWithItsMode) {
  TempDir folder;
  writeFile(folder / "out.txt", "old");
  // Mode 0600 is set by hand because a file newly made under a common umask gets 0644; a
  // replacement that forgot to copy the mode would then show.
  ASSERT_EQ(::chmod((folder / "out.txt").c_str(), 0600), 0);
  std::string reason;
  ASSERT_TRUE(writeOutputFile(folder / "out.txt", "new", reason)) << reason;
  EXPECT_EQ(readFile(folder / "out.txt"), "new");
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(modeOf(folder / "out.txt") & 07777, 0600u);
  ASSERT_TRUE(writeOutputFile(folder / "fresh.txt", "made", reason)) << reason;
  EXPECT_EQ(readFile(folder / "fresh.txt"), "made");
  EXPECT_EQ(entriesIn(folder.path()), 2u);
}

TEST(OutputFile, AReadOnlyFileIsRefusedAndKept) {
  TempDir folder;
  writeFile(folder / "out.txt", "old");
  // The superuser may open a 0444 file for writing, and this test is not skipped for that user, so
  // the refusal has to rest on the mode and not on a failed open.
  ASSERT_EQ(::chmod((folder / "out.txt").c_str(), 0444), 0);
  std::string reason;
  EXPECT_FALSE(writeOutputFile(folder / "out.txt", "new", reason));
  EXPECT_EQ(reason, "the file is read-only (mode 0444)");
  EXPECT_EQ(readFile(folder / "out.txt"), "old");
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(OutputFile, ADeviceIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser makes a device node";
  TempDir folder;
  const fs::path null = folder / "null";
  // On Linux, character device 1:3 is the null device, which accepts and drops whatever is
  // written.
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  std::string reason;
  ASSERT_TRUE(writeOutputFile(null, "into the device", reason)) << reason;
  // Writing a new file and renaming it over the path would leave a regular file here instead of
  // the device node.
  EXPECT_TRUE(S_ISCHR(modeOf(null)));
  EXPECT_EQ(entriesIn(folder.path()), 1u);
  const fs::path full = folder / "full";
  // Device 1:7 is the full device, where every write fails with ENOSPC, so the reason is the
  // system's text for that error.
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  EXPECT_FALSE(writeOutputFile(full, "into the device", reason));
  EXPECT_EQ(reason, "No space left on device");
}

TEST(OutputFile, AFifoIsWrittenInPlaceForItsReaderAndRefusedAtOnceWithoutOne) {
  TempDir folder;
  const fs::path fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string reason;
  EXPECT_FALSE(writeOutputFile(fifo, "nobody reads", reason));  // does not wait for a reader
  EXPECT_EQ(reason, "no process reads this FIFO");
  // O_NONBLOCK lets the reading end open at once though no writer is there yet. It stays open
  // during the write, so the bytes wait in the FIFO after the writer has closed its end.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(writeOutputFile(fifo, "for the reader", reason)) << reason;
  char buffer[64] = {};
  // "for the reader" is 14 bytes long; the zeroed buffer ends the string after them.
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 14);
  EXPECT_EQ(std::string(buffer), "for the reader");
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(OutputFile, AStreamWriteEndsWhenTheStopIsReadable) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
  // The kernel may round the size up, so the capacity it returns is used below and not the 4096
  // asked for.
  const int room = ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(room, 0);
  const int stop = ::eventfd(1, EFD_CLOEXEC);  // readable from the start
  // Four times what the pipe holds, 16384 bytes for a capacity of 4096, and nobody reads: the
  // write cannot finish and has to wait for room, which is when the stop counts.
  const std::string bytes(static_cast<std::size_t>(room) * 4, 'x');
  int error = 0;
  EXPECT_EQ(writeToStream(ends[1], bytes.data(), bytes.size(), stop, error), StreamWriteResult::stopped);
  ::close(ends[0]);
  // The reader gone: EPIPE, as the command-line tool sees it with SIGPIPE ignored.
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  // With -1 there is no stop to watch, so the result comes from the write alone.
  EXPECT_EQ(writeToStream(ends[1], "x", 1, -1, error), StreamWriteResult::failed);
  ::signal(SIGPIPE, previous);
  EXPECT_EQ(error, EPIPE);
  ::close(ends[1]);
  ::close(stop);
}

TEST(OutputFile, PathsOfOneFileThatIsNotThereYetResolveAlike) {
  TempDir folder;
  fs::create_directory(folder / "sub");
  // A relative link target is taken from the folder that holds the link, so both links lead into
  // sub.
  fs::create_symlink("sub", folder / "link-to-sub");
  fs::create_symlink("sub/target.txt", folder / "dangling");
  // target.txt is never created, so resolving has to work for a last part that does not exist.
  const fs::path resolved = resolvedOutputPath(folder / "sub" / "target.txt");
  EXPECT_EQ(resolvedOutputPath(folder / "sub" / "." / "target.txt"), resolved);
  EXPECT_EQ(resolvedOutputPath(folder / "link-to-sub" / "target.txt"), resolved);
  EXPECT_EQ(resolvedOutputPath(folder / "dangling"), resolved);  // the file a writer would make
  // Guards against a resolution that stops at the folder and would make all its files look alike.
  EXPECT_NE(resolvedOutputPath(folder / "sub" / "other.txt"), resolved);
}
