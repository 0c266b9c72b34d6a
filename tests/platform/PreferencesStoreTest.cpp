/*
 * Checks a preferences store that keeps typed values in an XML property list, and the rules that
 * let several threads and processes share that file. Most checks write through one store object
 * and read through another on the same path, so the file has to carry the data. Damaged files are
 * moved aside, while a path that cannot be read is left alone and reported. Further tests cover
 * the conversions readers apply to stored values and the way the default location follows the
 * environment.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "GermanLocale.h"
#include "platform/PreferencesStore.h"
#include "support/TempDir.h"

namespace tavlo::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The ends of the 64-bit range serve both as values to store and as the limits to which
// conversions clamp.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

class PreferencesStoreTest : public ::testing::Test {
 protected:
  // TempDir makes only the outer folder; the inner one is missing until a write or a test creates
  // it.
  std::filesystem::path file() const { return m_folder / "tavlo" / "preferences.plist"; }
  // Each call gives a new object, so nothing kept inside an object can pass from a write to the
  // next read.
  PreferencesStore store() const { return PreferencesStore(file()); }
  // The folder must exist: directory_iterator throws on a missing one, so call this only after a
  // write.
  std::set<std::string> folderContent() const {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(file().parent_path())) {
      names.insert(item.path().filename().string());
    }
    return names;
  }

  TempDir m_folder{"tavlo-prefs"};
};

// root stays null when the bytes do not parse. A tree that was made belongs to the caller and is
// freed here, also when its top node is not a dictionary.
bool parsesAsDictionary(const std::string& bytes) {
  plist_t root = nullptr;
  plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  const bool ok = root != nullptr && plist_get_node_type(root) == PLIST_DICT;
  if (root != nullptr) plist_free(root);
  return ok;
}

TEST_F(PreferencesStoreTest, EveryKindRoundTripsThroughTheFile) {
  // The list aims at values that are easily lost: both ends of the integer range, 0.1, which has
  // no exact binary form, a real that needs an exponent, an empty string, and XML signs in a value
  // as well as in a key.
  const std::vector<std::pair<std::string, PreferenceValue>> values = {
      {"true", true},
      {"false", false},
      {"zero", std::int64_t{0}},
      {"negative", std::int64_t{-5}},
      {"smallest", kInt64Min},
      {"largest", kInt64Max},
      {"real", 0.1},
      {"negativeReal", -2.5e-300},
      {"empty", std::string()},
      {"text", std::string("500 <&> \"Grüße\"")},
      {"key with <&> signs", std::string("x")},
  };
  // Every value is written by a store object of its own, so each write has to keep the keys that
  // earlier ones put in the file.
  for (const auto& [key, value] : values) store().setValue(key, value);

  const PreferencesStore reader = store();  // a store object of its own: everything comes from the file
  for (const auto& [key, value] : values) {
    const auto read = reader.valueForKey(key);
    ASSERT_TRUE(read.has_value()) << key;
    EXPECT_EQ(*read, value) << key;
  }
  EXPECT_EQ(reader.allValues().size(), values.size());
  EXPECT_FALSE(reader.valueForKey("never written").has_value());

  const std::string xml = readFile(file());
  // The sign must be in the text: -5 taken as an unsigned 64-bit number would be written as
  // 18446744073709551611.
  EXPECT_NE(xml.find("<integer>-5</integer>"), std::string::npos) << xml;
  EXPECT_TRUE(parsesAsDictionary(xml));
}

TEST_F(PreferencesStoreTest, AValueReplacesOneOfAnotherKindAndCanBeRemoved) {
  PreferencesStore preferences = store();
  preferences.setValue("nD1Threshold", std::string("500"));
  preferences.setValue("nD1Threshold", std::int64_t{100});
  EXPECT_EQ(preferences.valueForKey("nD1Threshold"), PreferenceValue(std::int64_t{100}));

  preferences.setValue("other", true);
  preferences.removeValueForKey("nD1Threshold");
  // Removing a key that is not there must leave the others as they were.
  preferences.removeValueForKey("absent");
  EXPECT_FALSE(preferences.valueForKey("nD1Threshold").has_value());
  EXPECT_EQ(preferences.valueForKey("other"), PreferenceValue(true));
}

TEST_F(PreferencesStoreTest, SetValueIfAbsentKeepsWhateverIsStored) {
  PreferencesStore preferences = store();
  std::string message;
  EXPECT_TRUE(preferences.setValueIfAbsent("a", std::string("500"), message)) << message;
  // The second call also returns true: the value already there is kept, and that counts as
  // success.
  EXPECT_TRUE(preferences.setValueIfAbsent("a", std::string("600"), message)) << message;
  EXPECT_EQ(preferences.valueForKey("a"), PreferenceValue(std::string("500")));

  // A kind the store does not hand out still counts as present and survives other writes.
  writeFile(file(), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>list</key><array><string>x</string></array></dict></plist>)");
  EXPECT_FALSE(preferences.valueForKey("list").has_value());
  EXPECT_TRUE(preferences.setValueIfAbsent("list", false, message)) << message;
  preferences.setValue("b", true);
  EXPECT_NE(readFile(file()).find("<array>"), std::string::npos);
  // Only "b" is counted: "a" went when the file was overwritten above, and the array is in the
  // file but not among the values handed out.
  EXPECT_EQ(preferences.allValues().size(), 1u);
}

TEST_F(PreferencesStoreTest, ReadingWithoutAFileGivesNothingAndCreatesNothing) {
  EXPECT_FALSE(store().valueForKey("nD1Threshold").has_value());
  EXPECT_TRUE(store().allValues().empty());
  // Not even the folder is made, so a program that only reads leaves no trace.
  EXPECT_FALSE(std::filesystem::exists(file().parent_path()));
}

// A file unchanged for a while is not read again until it changes: every way it can change
// must show at the next read.
TEST_F(PreferencesStoreTest, ChangesToAFileLeftAloneForAWhileAreSeenAtTheNextRead) {
  ASSERT_TRUE(store().setValue("nD1Threshold", std::int64_t{1}));
  // Lets the file grow old enough to count as left alone; without the pause the reads below would
  // not test that case.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(store().valueForKey("nD1Threshold"), PreferenceValue(std::int64_t{1}));

  // Rewritten in place, to the same length.
  std::string bytes = readFile(file());
  const std::size_t at = bytes.find("<integer>1</integer>");
  ASSERT_NE(at, std::string::npos) << bytes;
  // The text replaced is 20 characters long, as is the new one, so the file's size gives no hint
  // of the change.
  bytes.replace(at, 20, "<integer>7</integer>");
  writeFile(file(), bytes);
  EXPECT_EQ(store().valueForKey("nD1Threshold"), PreferenceValue(std::int64_t{7}));

  // Replaced whole, as every store writes.
  ASSERT_TRUE(PreferencesStore(file()).setValue("nD1Threshold", std::int64_t{3}));
  EXPECT_EQ(store().valueForKey("nD1Threshold"), PreferenceValue(std::int64_t{3}));
  EXPECT_EQ(store().allValues().size(), 1U);
}

TEST_F(PreferencesStoreTest, RealsSurviveAGermanLocale) {
  // German writes a decimal comma, so number functions that follow the locale would print 0,125
  // and stop reading at the point in 0.125.
  test::GermanLocale german;
  if (!german.active()) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed and localedef cannot make it";
  store().setValue("rate", 0.125);
  store().setValue("small", 0.1);
  // 0.125 is exactly one eighth, so its shortest text is certain; 0.1 is not exact in binary and
  // is compared only by value.
  EXPECT_NE(readFile(file()).find("<real>0.125</real>"), std::string::npos) << readFile(file());
  EXPECT_EQ(store().valueForKey("rate"), PreferenceValue(0.125));
  EXPECT_EQ(store().valueForKey("small"), PreferenceValue(0.1));
}

TEST_F(PreferencesStoreTest, ADamagedFileIsKeptAsideWithOneNote) {
  std::filesystem::create_directories(file().parent_path());
  // The text breaks off after a key, with no value and no closing tags.
  const std::string damagedBytes = "<?xml version=\"1.0\"?><plist><dict><key>nD1Threshold</key>";
  writeFile(file(), damagedBytes);

  ::testing::internal::CaptureStderr();
  // The first read moves the file aside and says so; the second finds no file and has nothing to
  // report.
  EXPECT_FALSE(store().valueForKey("nD1Threshold").has_value());
  EXPECT_FALSE(store().valueForKey("nD1Threshold").has_value());
  const std::string note = ::testing::internal::GetCapturedStderr();

  const std::filesystem::path damaged = file().string() + ".damaged";
  EXPECT_EQ(readFile(damaged), damagedBytes);
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_NE(note.find(file().string()), std::string::npos) << note;
  EXPECT_NE(note.find(damaged.string()), std::string::npos) << note;
  // The first line break is also the last character, so the note is a single line.
  EXPECT_EQ(note.find('\n'), note.size() - 1) << "one line, once: " << note;

  store().setValue("nD1Threshold", std::string("250"));
  EXPECT_EQ(store().valueForKey("nD1Threshold"), PreferenceValue(std::string("250")));
  // The new file must not disturb the copy set aside, which still holds the user's old bytes.
  EXPECT_EQ(readFile(damaged), damagedBytes);
}

TEST_F(PreferencesStoreTest, AWriteSetsADamagedFileAsideBeforeStoring) {
  std::filesystem::create_directories(file().parent_path());
  writeFile(file(), "not a property list");
  ::testing::internal::CaptureStderr();
  store().setValue("windowSizeMidi", true);
  const std::string note = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(note.empty());
  EXPECT_EQ(readFile(file().string() + ".damaged"), "not a property list");
  // Nothing of the damaged text is carried over: the new file holds just the key written here.
  EXPECT_EQ(store().allValues().size(), 1u);
}

TEST_F(PreferencesStoreTest, AFileThatCannotBeReadIsNeverReplaced) {
  std::filesystem::create_directories(file());  // a folder where the file should be
  ::testing::internal::CaptureStderr();
  store().setValue("nD1Threshold", std::int64_t{100});
  EXPECT_FALSE(store().valueForKey("nD1Threshold").has_value());
  const std::string note = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::is_directory(file()));
  EXPECT_NE(note.find(file().string()), std::string::npos) << note;
  // Only content that was read and found damaged is set aside; what cannot be read at all stays
  // where it is.
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".damaged"));
}

TEST_F(PreferencesStoreTest, WritesLeaveOnlyTheFileAndItsLock) {
  for (int i = 0; i < 20; ++i) store().setValue("key" + std::to_string(i), std::int64_t{i});
  store().removeValueForKey("key3");
  // The lock file stays after use, while temporary files must be gone after 20 writes and a
  // removal.
  EXPECT_EQ(folderContent(), (std::set<std::string>{"preferences.plist", "preferences.plist.lock"}));
  EXPECT_EQ(store().allValues().size(), 19u);
}

TEST_F(PreferencesStoreTest, ThreadsWritingAtOnceLoseNoKey) {
  constexpr int kThreads = 8;
  constexpr int kKeysEach = 25;
  // Holds the threads back until all of them exist, so that their writes really overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while threads start; the rest is by
    // reference and outlives them, as they are joined below.
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      // Each thread has its own store object, so a lock inside one object would not keep their
      // writes apart.
      PreferencesStore preferences = store();
      for (int i = 0; i < kKeysEach; ++i) {
        preferences.setValue("t" + std::to_string(t) + "-" + std::to_string(i), std::int64_t{i});
        (void)preferences.valueForKey("t0-0");  // readers in between the writers
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();

  const auto values = store().allValues();
  // 8 threads with 25 keys each make 200. Two writers that both read the old file before writing
  // would lose a key and give fewer.
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kThreads * kKeysEach));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kKeysEach; ++i) {
      const auto found = values.find("t" + std::to_string(t) + "-" + std::to_string(i));
      // Has to be an assertion that ends the test, since the next line reads through the iterator.
      ASSERT_NE(found, values.end()) << t << "-" << i;
      EXPECT_EQ(found->second, PreferenceValue(std::int64_t{i}));
    }
  }
}

TEST_F(PreferencesStoreTest, ProcessesWritingAtOnceLoseNoKeyAndTheFileAlwaysParses) {
  constexpr int kChildren = 4;
  constexpr int kKeysEach = 30;
  // Each child blocks reading this pipe until every writing end is closed. That is why a child
  // first closes its own copy: with one still open, the end of file would never come and the
  // children would hang.
  int startGate[2];
  ASSERT_EQ(::pipe(startGate), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(startGate[1]);
      char byte;
      (void)::read(startGate[0], &byte, 1);  // returns when the parent closes its end
      PreferencesStore preferences = store();
      // The child reports through its exit status, as a failed expectation in it would not reach
      // the parent. It leaves by _exit, which runs no destructors, so the parent's temporary
      // folder is not deleted by a child.
      int status = 0;
      for (int i = 0; i < kKeysEach; ++i) {
        const std::string key = "p" + std::to_string(c) + "-" + std::to_string(i);
        // Child 2, for example, stores p2-7 as -7, so the value read back shows that the right key
        // was found.
        preferences.setValue(key, std::int64_t{-i});
        if (preferences.valueForKey(key) != PreferenceValue(std::int64_t{-i})) status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(startGate[0]);
  ::close(startGate[1]);

  // Meanwhile the file is either absent or a whole property list, never a half-written one.
  int running = kChildren;
  int unparsable = 0;
  while (running > 0) {
    // Until the first write there is no file, so its absence is not an error. The read takes no
    // lock, which means that a write has to swap the whole file in one step to pass.
    if (std::filesystem::exists(file()) && !parsesAsDictionary(readFile(file()))) ++unparsable;
    int status = 0;
    // WNOHANG returns 0 while no child has ended, so the loop goes on checking the file instead of
    // sleeping.
    const pid_t done = ::waitpid(-1, &status, WNOHANG);
    if (done > 0) {
      --running;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child lost its own key";
    }
  }
  EXPECT_EQ(unparsable, 0);

  const auto values = store().allValues();
  // 4 children with 30 keys each make 120.
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kChildren * kKeysEach));
  EXPECT_EQ(values.count("p3-29"), 1u);
  EXPECT_EQ(folderContent(), (std::set<std::string>{"preferences.plist", "preferences.plist.lock"}));
}

TEST_F(PreferencesStoreTest, ConversionsOfTheReaders) {
  using V = std::optional<PreferenceValue>;
  // One stored value and what each of three readers makes of it. booleanTrue is stricter than
  // boolean: it holds only for a stored boolean true, not for 1 or "YES".
  struct Case {
    V value;
    std::int64_t integer;
    bool boolean;
    bool booleanTrue;
  };
  // A string gives its leading integer: " -7x" skips the blank, takes the sign and the 7 and stops
  // at x, giving -7, while "+-3" has two signs and gives 0. Reals lose their fraction towards
  // zero, so -2.9 becomes -2, and values out of range stop at the nearest limit. "YES" is 0 as an
  // integer and yet true as a boolean.
  const std::vector<Case> cases = {
      {std::nullopt, 0, false, false},
      {V(true), 1, true, true},
      {V(false), 0, false, false},
      {V(std::int64_t{1}), 1, true, false},
      {V(std::int64_t{-5}), -5, true, false},
      {V(std::int64_t{0}), 0, false, false},
      {V(2.9), 2, true, false},
      {V(-2.9), -2, true, false},
      {V(0.0), 0, false, false},
      {V(1e30), kInt64Max, true, false},
      {V(std::string("250")), 250, true, false},
      {V(std::string("abc")), 0, false, false},
      {V(std::string(" -7x")), -7, true, false},
      {V(std::string("\t+12")), 12, true, false},
      {V(std::string("+-3")), 0, false, false},
      {V(std::string("")), 0, false, false},
      {V(std::string("0")), 0, false, false},
      {V(std::string("007")), 7, true, false},
      {V(std::string("99999999999999999999")), kInt64Max, true, false},
      {V(std::string("-99999999999999999999")), kInt64Min, true, false},
      {V(std::string("YES")), 0, true, false},
      {V(std::string("yes")), 0, true, false},
      {V(std::string("true")), 0, true, false},
      {V(std::string("T")), 0, true, false},
      {V(std::string("NO")), 0, false, false},
      {V(std::string("false")), 0, false, false},
  };
  for (const Case& c : cases) {
    // The distance from the first element is the index of the case, which names the row that
    // failed.
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases.data()));
    EXPECT_EQ(integerValue(c.value), c.integer);
    EXPECT_EQ(boolValue(c.value), c.boolean);
    EXPECT_EQ(isBooleanTrue(c.value), c.booleanTrue);
  }
}

// Restores an environment variable on leaving the scope.
class SavedVariable {
 public:
  // The text is copied because a later setenv may invalidate what getenv returned. The name is
  // kept only as a pointer and must outlive the object; string literals do.
  explicit SavedVariable(const char* name) : m_name(name) {
    if (const char* value = std::getenv(name)) m_value = value;
  }
  ~SavedVariable() {
    if (m_value) {
      setenv(m_name, m_value->c_str(), 1);
    } else {
      // A variable that was not set is removed again, since set to an empty string is a different
      // state.
      unsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  std::optional<std::string> m_value;
};

TEST(PreferencesStoreLocation, FollowsXdgConfigHomeAtEveryCall) {
  // Saved before anything is changed, and declared first so that the variables are restored last,
  // after both folders are gone.
  SavedVariable savedXdg("XDG_CONFIG_HOME");
  SavedVariable savedHome("HOME");
  TempDir config("tavlo-xdg");
  TempDir home("tavlo-home");
  setenv("HOME", home.path().c_str(), 1);

  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  EXPECT_EQ(PreferencesStore::standardUserDefaults().path(), config / "tavlo/preferences.plist");
  // Writes through the default location, so the variable must already point into the temporary
  // folder, or the user's own preferences would be changed.
  PreferencesStore::standardUserDefaults().setValue("nD1Threshold", std::string("500"));
  EXPECT_TRUE(std::filesystem::is_regular_file(config / "tavlo/preferences.plist"));

  // Set but empty counts as not set: the path falls back to .config under HOME.
  setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(PreferencesStore::standardUserDefaults().path(), home / ".config/tavlo/preferences.plist");
  // The "500" stored above is in the other folder's file, so a value here would mean that the
  // store still used the old location.
  EXPECT_FALSE(PreferencesStore::standardUserDefaults().valueForKey("nD1Threshold").has_value());
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(PreferencesStore::standardUserDefaults().path(), home / ".config/tavlo/preferences.plist");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  EXPECT_EQ(PreferencesStore::standardUserDefaults().path(), home / ".config/tavlo/preferences.plist");
}

}  // namespace
}  // namespace tavlo::platform

namespace tavlo::platform {
namespace {

// A preferences file that is a folder cannot be read by anyone, root included.
class UnreadablePreferencesTest : public ::testing::Test {
 protected:
  test::TempDir m_folder{"tavlo-prefs-unreadable"};
  std::filesystem::path m_file = m_folder / "preferences.plist";
  PreferencesStore m_store{m_file};
  // Runs after the members are built, so the store is constructed while nothing is at its path
  // yet.
  void SetUp() override { std::filesystem::create_directories(m_file); }
};

TEST_F(UnreadablePreferencesTest, SaysWhyOnceAndStoresNothing) {
  const std::string expected = "The preferences file " + m_file.string() + " cannot be read: not a regular file.";
  std::string message;
  EXPECT_FALSE(m_store.canBeRead(message));
  EXPECT_EQ(message, expected);

  ::testing::internal::CaptureStderr();
  // Three reads and a write fail for the same cause, and all four together may print just one
  // line.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(m_store.valueForKey("nD1Threshold").has_value());
  EXPECT_FALSE(m_store.setValue("nD1Threshold", std::int64_t{100}));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, expected + "\n") << "one line for the cause, not one a read";

  // Cleared so that the text from canBeRead cannot pass for the answer of the next call.
  message.clear();
  EXPECT_FALSE(m_store.setValueIfAbsent("nD1Threshold", std::string("500"), message));
  EXPECT_EQ(message, expected);
  EXPECT_TRUE(std::filesystem::is_directory(m_file));
}

TEST(PreferencesStoreWrite, NamesTheFileThatCannotBeWritten) {
  test::TempDir folder{"tavlo-prefs-unwritable"};
  // A regular file stands where a folder is needed, so making folder/file/tavlo fails with
  // ENOTDIR, for root as well, whom permissions alone would not stop.
  test::writeFile(folder / "file", "");
  const std::filesystem::path file = folder / "file" / "tavlo" / "preferences.plist";
  PreferencesStore store(file);
  std::string message;
  EXPECT_FALSE(store.setValueIfAbsent("nD1Threshold", std::string("500"), message));
  EXPECT_EQ(message, "The preferences file " + file.string() + " cannot be written: its folder " +
                         file.parent_path().string() + " cannot be made (Not a directory).");
}

}  // namespace
}  // namespace tavlo::platform
