/*
 * Runs PatientCopies on real files in temporary folders: it turns a patient's plain or gzip
 * inputs, one or more lanes per read, into one uncompressed copy per read. Control goes from the
 * fixture's prepare or prepareLanes to makeCopies, which builds the object, waits for it, and
 * hands back the result, the copy paths and the message. The parameterized cases repeat for the
 * inflaters available in the build. Besides the copies' bytes and the exact message, many cases
 * compare the whole list of names in the folder, so a forgotten temporary file or a partial copy
 * fails them.
 */
#include "document/InputPreparation.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "support/GzipData.h"
#include "support/TempDir.h"

namespace tavlo {
namespace {

using test::gzipMember;
using test::sampleText;
using test::readFile;
using test::writeFile;

// Compared as a set because a directory iterator gives entries in no set order. Folders, links and
// sockets count as names too, but subfolders are not entered.
std::set<std::string> namesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A patient's copies as the document makes them, in `copyDir` from the inputs in `dir`, waited for.
bool makeCopies(const std::string& copyDir, const std::string& dir, const std::vector<std::string>& read1,
                const std::vector<std::string>& read2, std::vector<std::string>& copyPaths, std::string& message,
                platform::InflateEngine engine) {
  // The empty braces leave the first option at its default, so the inflater is the one setting
  // chosen here.
  PatientCopies copies(copyDir, dir, read1, read2, {{}, engine});
  const bool made = copies.wait(message);
  // The paths are handed back after a failure too, because the failing cases check them as well.
  copyPaths = copies.copyPaths();
  return made;
}

// Every case runs through each inflater this build has.
class InputPreparationTest : public ::testing::TestWithParam<platform::InflateEngine> {
 protected:
  // The copies beside the inputs, of one lane or of several.
  bool prepare(const std::string& read1, const std::string& read2) { return prepareLanes({read1}, {read2}); }
  // Entry i of `read1` and entry i of `read2` belong to the same lane. The fixture's folder serves
  // both as the inputs' folder and as the copies' folder.
  bool prepareLanes(const std::vector<std::string>& read1, const std::vector<std::string>& read2) {
    const std::string dir = m_dir.path().string();
    return makeCopies(dir, dir, read1, read2, m_copies, m_message, GetParam());
  }
  // The full path as text, in the form in which messages and copy paths are expected to show it.
  std::string path(const std::string& name) const { return (m_dir / name).string(); }

  // GoogleTest builds a new fixture object for each test and parameter, so a test starts with an
  // empty folder. Within one test the folder keeps its files from one prepare call to the next.
  test::TempDir m_dir{"tavlo-prepare"};
  std::vector<std::string> m_copies;
  std::string m_message;
};

// Read 1 is compressed and read 2 plain, so one call takes both ways. The copies must come back as
// read 1, then read 2, although the much smaller read 2 has far less work to do.
TEST_P(InputPreparationTest, DecompressesOneInputAndCopiesTheOtherInInputOrder) {
  const std::string read1 = sampleText(3 << 20, 1);  // several buffers in and out
  const std::string read2 = sampleText(1000, 2);
  writeFile(m_dir / "P1_S3_L001_R1_001.fastq.gz", gzipMember(read1));
  writeFile(m_dir / "P1_S3_L001_R2_001.fastq", read2);

  ASSERT_TRUE(prepare("P1_S3_L001_R1_001.fastq.gz", "P1_S3_L001_R2_001.fastq")) << m_message;
  EXPECT_EQ(m_message, "");
  // A copy's name is the input's name with "_" in front and a final ".gz" removed, so both copies
  // end in ".fastq" whatever the input was.
  EXPECT_EQ(m_copies, (std::vector<std::string>{path("_P1_S3_L001_R1_001.fastq"), path("_P1_S3_L001_R2_001.fastq")}));
  EXPECT_EQ(readFile(m_copies[0]), read1);
  EXPECT_EQ(readFile(m_copies[1]), read2);
  // Nothing else is left in the folder: no temporary file, the inputs as they were.
  EXPECT_EQ(namesIn(m_dir.path()), (std::set<std::string>{"P1_S3_L001_R1_001.fastq.gz", "P1_S3_L001_R2_001.fastq",
                                                           "_P1_S3_L001_R1_001.fastq", "_P1_S3_L001_R2_001.fastq"}));
  EXPECT_EQ(readFile(m_dir / "P1_S3_L001_R2_001.fastq"), read2);
}

// Here the two folder arguments of makeCopies differ, which the fixture's own helpers cannot
// express. Swapping them in the code under test would go unnoticed in the cases where both are the
// same folder.
TEST_P(InputPreparationTest, MakesTheCopiesInAnotherFolderAndOnlyReadsTheInputs) {
  const std::string read1 = sampleText(5000, 7);
  const std::string read2 = sampleText(5000, 8);
  writeFile(m_dir / "W_S1_L001_R1_001.fastq.gz", gzipMember(read1));
  writeFile(m_dir / "W_S1_L001_R2_001.fastq", read2);
  // Taken before the run, so that the comparison at the end shows that nothing was added to or
  // removed from the inputs' folder.
  const std::set<std::string> inputs = namesIn(m_dir.path());
  test::TempDir work{"tavlo-prepare-work"};
  ASSERT_TRUE(makeCopies(work.path().string(), m_dir.path().string(), {"W_S1_L001_R1_001.fastq.gz"},
                         {"W_S1_L001_R2_001.fastq"}, m_copies, m_message, GetParam()))
      << m_message;
  EXPECT_EQ(m_copies, (std::vector<std::string>{(work / "_W_S1_L001_R1_001.fastq").string(),
                                                (work / "_W_S1_L001_R2_001.fastq").string()}));
  EXPECT_EQ(readFile(m_copies[0]), read1);
  EXPECT_EQ(readFile(m_copies[1]), read2);
  EXPECT_EQ(namesIn(m_dir.path()), inputs);
  EXPECT_EQ(namesIn(work.path()), (std::set<std::string>{"_W_S1_L001_R1_001.fastq", "_W_S1_L001_R2_001.fastq"}));
}

// A pure computation on names: the folder /runs/A need not exist, and no inflater takes part.
TEST(InputPreparation, CopyPathsFollowTheLowerCaseGzExtensionOnly) {
  EXPECT_EQ(copyPathForInput("/runs/A", "P1_S3_L001_R1_001.fastq.gz"), "/runs/A/_P1_S3_L001_R1_001.fastq");
  EXPECT_EQ(copyPathForInput("/runs/A", "P1_S3_L001_R2_001.fastq"), "/runs/A/_P1_S3_L001_R2_001.fastq");
  // The ".gz" goes even when no ".fastq" stands before it, whereas the upper-case ".GZ" below
  // stays part of the copy's name.
  EXPECT_EQ(copyPathForInput("/runs/A", "x.gz"), "/runs/A/_x");
  EXPECT_EQ(copyPathForInput("/runs/A", "x.fastq.GZ"), "/runs/A/_x.fastq.GZ");
}

// A gzip file may be several members in a row, and its content is their contents joined. A reader
// that stopped at the end of the first member would give `a` alone and still report success.
TEST_P(InputPreparationTest, DecompressesEveryMemberOfAMultiMemberOrBlockedFile) {
  const std::string a = sampleText(70000, 3);
  const std::string b = sampleText(50000, 4);
  writeFile(m_dir / "m_R1_001.fastq.gz", gzipMember(a) + gzipMember(b));
  // Blocked gzip: members with a "BC" extra field and an empty end-of-file member.
  writeFile(m_dir / "m_R2_001.fastq.gz", gzipMember(a, true) + gzipMember(b, true) + gzipMember("", true));
  ASSERT_TRUE(prepare("m_R1_001.fastq.gz", "m_R2_001.fastq.gz")) << m_message;
  EXPECT_EQ(readFile(m_copies[0]), a + b);
  EXPECT_EQ(readFile(m_copies[1]), a + b);
}

// The names would run `touch` if they ever became part of a shell command. They hold no slash, so
// they are also valid file names as they stand.
TEST_P(InputPreparationTest, NamesWithBlanksQuotesAndSemicolonsAreOnlyPaths) {
  const std::string read1Name = "it's \"P 1\"; touch pwned; $(touch pwned2)_R1_001.fastq.gz";
  const std::string read2Name = "it's \"P 1\"; touch pwned; `touch pwned3`_R2_001.fastq";
  writeFile(m_dir / read1Name, gzipMember("@a\nACGT\n+\nIIII\n"));
  writeFile(m_dir / read2Name, "@a\nTTTT\n+\nIIII\n");
  ASSERT_TRUE(prepare(read1Name, read2Name)) << m_message;
  EXPECT_EQ(readFile(m_dir / "_it's \"P 1\"; touch pwned; $(touch pwned2)_R1_001.fastq"), "@a\nACGT\n+\nIIII\n");
  EXPECT_EQ(readFile(m_copies[1]), "@a\nTTTT\n+\nIIII\n");
  // Two inputs and two copies. A fifth name would be a stray file made in the folder itself.
  EXPECT_EQ(namesIn(m_dir.path()).size(), 4u);
  // These relative names are looked up in the current directory, which is where a shell started by
  // the test process would have created them.
  for (const char* stray : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(std::filesystem::exists(stray));
}

// The older copy of read 1 is longer than its new content, so writing over it without truncating
// would leave a tail after "new\n". The empty plain input must still yield a copy, of zero bytes,
// rather than none.
TEST_P(InputPreparationTest, ReplacesExistingCopiesAndCopiesAnEmptyFile) {
  writeFile(m_dir / "e_R1_001.fastq.gz", gzipMember("new\n"));
  writeFile(m_dir / "e_R2_001.fastq", "");
  writeFile(m_dir / "_e_R1_001.fastq", "an older and longer copy\n");
  writeFile(m_dir / "_e_R2_001.fastq", "an older copy\n");
  ASSERT_TRUE(prepare("e_R1_001.fastq.gz", "e_R2_001.fastq")) << m_message;
  EXPECT_EQ(readFile(m_copies[0]), "new\n");
  EXPECT_TRUE(std::filesystem::exists(m_copies[1]));
  EXPECT_EQ(std::filesystem::file_size(m_copies[1]), 0u);
}

TEST_P(InputPreparationTest, RefusesCompressedInputThatIsNotWholeGzipData) {
  const std::string member = gzipMember(sampleText(20000, 5));
  std::string damagedMember = member;
  // XOR with a nonzero constant is sure to change the byte. The middle of a member of this size
  // lies in its deflate data, well away from the 10-byte header and the 8-byte trailer.
  damagedMember[damagedMember.size() / 2] = static_cast<char>(damagedMember[damagedMember.size() / 2] ^ 0x55);
  // A BGZF block on its own, without the empty member that ends such a file.
  const std::string block = gzipMember(sampleText(20000, 6), true);
  struct Case {
    std::string what;
    std::string bytes;
    std::string kind;  // what the message says of the data
  };
  // A member ends with a 4-byte CRC and a 4-byte length. Dropping 3 bytes therefore cuts the
  // length, and the wrong-CRC case replaces just the 4 bytes before the length. Whole BGZF blocks
  // without a final end block count as cut short, though each of them inflates. An empty ".gz"
  // input is refused, while an empty plain input is copied.
  const std::vector<Case> cases = {
      {"BGZF without its end-of-file block", block + block, "cut short"},
      // Two BGZF files joined, the second cut at a block boundary: the first one's end block
      // lies inside.
      {"BGZF cut after a block of a second file", block + gzipMember("", true) + block, "cut short"},
      {"a damaged first member of three", damagedMember + member + member, "damaged gzip data"},
      {"a damaged middle member of three", member + damagedMember + member, "damaged gzip data"},
      {"a damaged last member of three", member + member + damagedMember, "damaged gzip data"},
      {"cut inside the data", member.substr(0, member.size() / 2), "cut short"},
      {"cut inside the trailer", member.substr(0, member.size() - 3), "cut short"},
      {"not gzip data", "@r1\nACGT\n+\nIIII\n", "not gzip data"},
      {"empty", "", "not gzip data"},
      {"trailing garbage", member + "garbage", "not gzip data"},
      {"trailing zero bytes", member + std::string(8, '\0'), "not gzip data"},
      {"damaged data", damagedMember, "damaged gzip data"},
      {"a wrong CRC", member.substr(0, member.size() - 8) + std::string(4, '\0') + member.substr(member.size() - 4),
       "damaged gzip data"},
  };
  for (const auto& [what, bytes, kind] : cases) {
    // A new folder for each case, so that leftovers of one cannot hide or cause a failure in the
    // next.
    test::TempDir dir("tavlo-prepare-bad");
    writeFile(dir / "b_R1_001.fastq", "@r1\nACGT\n+\nIIII\n");
    writeFile(dir / "b_R2_001.fastq.gz", bytes);
    // Stands at the very path the failing copy would get, so a copy written straight to its final
    // name would destroy it.
    writeFile(dir / "_b_R2_001.fastq", "an older copy\n");
    std::vector<std::string> copies;
    std::string message;
    EXPECT_FALSE(makeCopies(dir.path().string(), dir.path().string(), {"b_R1_001.fastq"}, {"b_R2_001.fastq.gz"}, copies,
                            message, GetParam()))
        << what;
    // The message names the input in full, not the copy, and says nothing of read 1, whose data is
    // good.
    EXPECT_EQ(message, "Cannot decompress " + (dir / "b_R2_001.fastq.gz").string() + ": " + kind + ".\n") << what;
    EXPECT_EQ(copies, (std::vector<std::string>{(dir / "_b_R1_001.fastq").string(), (dir / "_b_R2_001.fastq").string()}));
    // No partial copy; the good copy of read 1 is not left either; an older copy is untouched.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"b_R1_001.fastq", "b_R2_001.fastq.gz", "_b_R2_001.fastq"}))
        << what;
    EXPECT_EQ(readFile(dir / "_b_R2_001.fastq"), "an older copy\n") << what;
  }
}

// One failure must not hide the other: the message has one line per unreadable input, read 1
// first. The first line ends with the system's error text, the second with the preparation's own
// wording, since a folder does exist.
TEST_P(InputPreparationTest, ReportsEveryInputThatCannotBeReadInInputOrder) {
  std::filesystem::create_directory(m_dir / "d_R2_001.fastq");  // a folder is no readable file
  EXPECT_FALSE(prepare("missing_R1_001.fastq.gz", "d_R2_001.fastq"));
  EXPECT_EQ(m_message, "Cannot read " + path("missing_R1_001.fastq.gz") + ": No such file or directory.\nCannot read " +
                           path("d_R2_001.fastq") + ": not a regular file.\n");
  EXPECT_EQ(m_copies, (std::vector<std::string>{path("_missing_R1_001.fastq"), path("_d_R2_001.fastq")}));
  EXPECT_EQ(namesIn(m_dir.path()), (std::set<std::string>{"d_R2_001.fastq"}));

  // Now read 1 could be copied, but a patient needs both reads, so its copy must not remain
  // either.
  writeFile(m_dir / "ok_R1_001.fastq", "x");
  EXPECT_FALSE(prepare("ok_R1_001.fastq", "missing_R2_001.fastq"));
  EXPECT_EQ(m_message, "Cannot read " + path("missing_R2_001.fastq") + ": No such file or directory.\n");
  EXPECT_FALSE(std::filesystem::exists(m_dir / "_ok_R1_001.fastq"));
}

TEST_P(InputPreparationTest, ReadsOnlyRegularFilesAndNeverBlocks) {
  const std::string record = "@a\nACGT\n+\nIIII\n";
  writeFile(m_dir / "good_R1_001.fastq", record);
  // A FIFO without a writer would block the opening, a device like /dev/zero never ends.
  ASSERT_EQ(::mkfifo(path("fifo_R2_001.fastq").c_str(), 0600), 0);
  // The check has to look at what a link leads to: this one leads to a device and is refused,
  // while the link to a regular file at the end of the test is accepted.
  std::filesystem::create_symlink("/dev/zero", m_dir / "zero_R2_001.fastq");
  // Named ".gz" to show that the kind of file is judged before its content: the message is "Cannot
  // read", not "Cannot decompress".
  std::filesystem::create_directory(m_dir / "folder_R2_001.fastq.gz");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = path("socket_R2_001.fastq");
  // The path field has a fixed, small size. Strictly less leaves room for the closing zero, which
  // `copy` does not write and which comes from the zero-initialized address.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // Binding is what creates the socket's entry in the folder; nobody needs to listen or connect.
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Taken once all the special files exist, so they belong to the expected names and a leftover
  // copy of the good read 1 would show.
  const std::set<std::string> before = namesIn(m_dir.path());
  for (const char* special :
       {"fifo_R2_001.fastq", "zero_R2_001.fastq", "folder_R2_001.fastq.gz", "socket_R2_001.fastq"}) {
    EXPECT_FALSE(prepare("good_R1_001.fastq", special)) << special;
    EXPECT_EQ(m_message, "Cannot read " + path(special) + ": not a regular file.\n") << special;
    EXPECT_EQ(namesIn(m_dir.path()), before) << special;
  }
  ::close(listening);
  // A symbolic link to a regular file is read like the file.
  std::filesystem::create_symlink(m_dir / "good_R1_001.fastq", m_dir / "link_R2_001.fastq");
  ASSERT_TRUE(prepare("good_R1_001.fastq", "link_R2_001.fastq")) << m_message;
  EXPECT_EQ(readFile(m_copies[1]), record);
}

// Runs the preparation in a folder the caller cannot write. Root may write anywhere, so as
// root the preparation runs in a child process that has given up its privileges.
TEST_P(InputPreparationTest, AFolderThatCannotBeWrittenFailsThePatientAndChangesNothing) {
  namespace fs = std::filesystem;
  // A subfolder, so that the fixture's own folder stays writable for its owner.
  const fs::path dir = m_dir / "readonly";
  fs::create_directory(dir);
  // The inputs are written first, because the folder takes no new files once its permissions are
  // reduced below.
  writeFile(dir / "r_R1_001.fastq.gz", gzipMember("@a\nACGT\n+\nIIII\n"));
  writeFile(dir / "r_R2_001.fastq", "@a\nTTTT\n+\nIIII\n");
  // Other users must be able to pass through this folder, or the unprivileged child could not
  // reach the inputs inside.
  fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir / "r_R1_001.fastq.gz", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir / "r_R2_001.fastq", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);

  // Both copies fail and both are reported, read 1 first, under the names the finished copies
  // would have had.
  const std::string expected = "Cannot write " + (dir / "_r_R1_001.fastq").string() + ": Permission denied.\nCannot write " +
                               (dir / "_r_R2_001.fastq").string() + ": Permission denied.\n";
  // Gives one yes or no instead of using EXPECT macros, because a failure recorded in a forked
  // child would not reach the parent's test result. The exit status carries the answer.
  auto attempt = [&] {
    std::vector<std::string> copies;
    std::string message;
    const bool prepared = makeCopies(dir.string(), dir.string(), {"r_R1_001.fastq.gz"}, {"r_R2_001.fastq"}, copies,
                                     message, GetParam());
    return !prepared && message == expected && copies.size() == 2;
  };

  if (geteuid() != 0) {
    EXPECT_TRUE(attempt());
  } else {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const gid_t nobody = 65534;
      // The order matters: the groups go first and the user last, because without root's user ID
      // the process may no longer change its groups.
      if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0) {
        _exit(2);
      }
      // The inputs must be readable to this user, so that only the folder can make it fail.
      if (access((dir / "r_R1_001.fastq.gz").c_str(), R_OK) != 0 || access((dir / "r_R2_001.fastq").c_str(), R_OK) != 0) {
        _exit(3);
      }
      // `_exit` ends the child at once. Returning would let it destroy the fixture, whose folder
      // the parent still uses, and go on with the remaining tests. Status 0 means the expected
      // failure was seen, 1 that it was not, 2 that the identity could not be changed, 3 that the
      // inputs were unreadable.
      _exit(attempt() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 2 says nothing about the preparation, so the test is skipped rather than failed.
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot take the identity of an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the preparation did not fail with " << expected;
  }
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"r_R1_001.fastq.gz", "r_R2_001.fastq"}));
  EXPECT_EQ(readFile(dir / "r_R2_001.fastq"), "@a\nTTTT\n+\nIIII\n");
  fs::permissions(dir, fs::perms::owner_all);  // so that the folder can be removed
}

// Plain and compressed lanes alternate, and oppositely in the two reads, so each copy joins both
// kinds. Lane 3 of read 1 also has two members, which must join up before the lane counts as
// finished.
TEST_P(InputPreparationTest, LanesAreWrittenOneAfterTheOtherIntoTheCopyOfTheirRead) {
  writeFile(m_dir / "P_S1_L001_R1_001.fastq.gz", gzipMember("lane 1 read 1\n"));
  writeFile(m_dir / "P_S1_L002_R1_001.fastq", "lane 2 read 1\n");
  writeFile(m_dir / "P_S1_L003_R1_001.fastq.gz", gzipMember("lane 3 ") + gzipMember("read 1\n"));
  writeFile(m_dir / "P_S1_L001_R2_001.fastq", "lane 1 read 2\n");
  writeFile(m_dir / "P_S1_L002_R2_001.fastq.gz", gzipMember("lane 2 read 2\n"));
  writeFile(m_dir / "P_S1_L003_R2_001.fastq", "lane 3 read 2\n");
  const std::set<std::string> inputs = namesIn(m_dir.path());
  const std::vector<std::string> read1 = {"P_S1_L001_R1_001.fastq.gz", "P_S1_L002_R1_001.fastq",
                                          "P_S1_L003_R1_001.fastq.gz"};
  const std::vector<std::string> read2 = {"P_S1_L001_R2_001.fastq", "P_S1_L002_R2_001.fastq.gz",
                                          "P_S1_L003_R2_001.fastq"};
  ASSERT_TRUE(prepareLanes(read1, read2)) << m_message;
  // Three lanes still give two copies, named after the first lane of their read.
  EXPECT_EQ(m_copies, (std::vector<std::string>{path("_P_S1_L001_R1_001.fastq"), path("_P_S1_L001_R2_001.fastq")}));
  EXPECT_EQ(readFile(m_copies[0]), "lane 1 read 1\nlane 2 read 1\nlane 3 read 1\n");
  EXPECT_EQ(readFile(m_copies[1]), "lane 1 read 2\nlane 2 read 2\nlane 3 read 2\n");

  // A damaged lane is named, and neither copy is left.
  std::filesystem::remove(m_copies[0]);
  // With the good copies gone, the folder holds just the inputs again, and anything the failing
  // run leaves behind will show.
  std::filesystem::remove(m_copies[1]);
  writeFile(m_dir / "P_S1_L002_R2_001.fastq.gz", "no gzip data");
  EXPECT_FALSE(prepareLanes(read1, read2));
  EXPECT_EQ(m_message, "Cannot decompress " + path("P_S1_L002_R2_001.fastq.gz") + ": not gzip data.\n");
  EXPECT_EQ(namesIn(m_dir.path()), inputs);

  // Three lanes of read 1 against one of read 2: the lists cannot be paired, so the patient is
  // refused with a general message that names no file.
  EXPECT_FALSE(prepareLanes(read1, {read2[0]}));
  EXPECT_EQ(m_message, "Read 1 and read 2 are needed for every lane.\n");
  EXPECT_EQ(namesIn(m_dir.path()), inputs);
}
// A copy's thread that runs out of memory fails the pair with the copy's message and leaves
// neither copy, whether the copy itself throws or the action once both are made does.
TEST_P(InputPreparationTest, ACopyThreadThatRunsOutOfMemoryFailsThePairAndLeavesNoCopy) {
  writeFile(m_dir / "r_R1_001.fastq", "@a\nACGT\n+\nIIII\n");
  writeFile(m_dir / "r_R2_001.fastq.gz", gzipMember("@a\nTTTT\n+\nIIII\n"));
  const std::set<std::string> inputs = namesIn(m_dir.path());
  const std::string read1Line = "Cannot write " + path("_r_R1_001.fastq") + ": Cannot allocate memory.\n";
  const std::string read2Line = "Cannot write " + path("_r_R2_001.fastq") + ": Cannot allocate memory.\n";
  struct Case {
    const char* label;
    bool copyThrows;    // at its first block
    bool actionThrows;  // the action once both are made, on the thread of the copy that ends last
    // When both copies throw, both lines appear in input order, so there is one possible text.
    // When the action throws, it does so on whichever thread ends last, which is not fixed, so
    // either line alone is right.
    std::set<std::string> messages;  // one of them
  };
  const std::vector<Case> cases = {
      {"both copies throw", true, false, {read1Line + read2Line}},
      {"the action once both are made throws", false, true, {read1Line, read2Line}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The copies begin once the action is in place, so that it runs on a copy's thread.
    std::promise<void> actionSet;
    // Shared, because the threads of both copies wait for the same signal, and a plain future can
    // be read just once.
    std::shared_future<void> begun = actionSet.get_future().share();
    PatientCopies::Options options;
    options.engine = GetParam();
    // The function given to the stop source is called at checkpoints on the copies' threads. The
    // test uses it to hold them back and then to throw from inside the copying.
    options.stop = platform::StopSource([begun, throws = c.copyThrows](platform::Checkpoint) {
                     begun.wait();
                     if (throws) throw std::bad_alloc();
                   }).stopRequest();
    PatientCopies copies(m_dir.path().string(), m_dir.path().string(), {"r_R1_001.fastq"}, {"r_R2_001.fastq.gz"},
                         options);
    copies.onceMade([throws = c.actionThrows] {
      if (throws) throw std::bad_alloc();
    });
    // Must follow onceMade. Released earlier, both copies could be finished before the action was
    // registered, and it would not run on a copy's thread.
    actionSet.set_value();
    std::string message;
    // The exception must not escape its thread, which would end the whole process; it has to
    // arrive here as a failed wait with a message.
    EXPECT_FALSE(copies.wait(message));
    EXPECT_EQ(c.messages.count(message), 1u) << message;
    EXPECT_EQ(namesIn(m_dir.path()), inputs);
  }
}

INSTANTIATE_TEST_SUITE_P(Inflaters, InputPreparationTest,
                         ::testing::ValuesIn(platform::availableInflateEngines()),
                         [](const auto& info) {
                           // GoogleTest needs a different name for each parameter. Whatever is not
                           // isal is called zlib here, so a third engine would need a name of its
                           // own.
                           return std::string(info.param == platform::InflateEngine::isal ? "isal" : "zlib");
                         });

}  // namespace
}  // namespace tavlo
