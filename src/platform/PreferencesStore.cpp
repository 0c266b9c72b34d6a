#include "platform/PreferencesStore.h"

#include <fcntl.h>
#include <locale.h>
#include <plist/plist.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <system_error>
#include <vector>

#include "platform/AtomicFileWriter.h"
#include "platform/WholeFileReader.h"

namespace tavlo::platform {
namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kDamagedSuffix = ".damaged";

// Threads of this process take this first; the lock file then does the same between processes
// (an flock on a separate file, because the preferences file itself is replaced by rename).
std::shared_mutex& processMutex() {
  static std::shared_mutex mutex;
  return mutex;
}

std::filesystem::path withSuffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path result = file;
  result += suffix;
  return result;
}

std::string errorText(int error) { return std::generic_category().message(error); }

// Says `line` on standard error the first time this process meets it: a file that cannot be
// read answers every later read the same, and one warning a cause is enough.
void reportOnce(const std::string& line) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> reported;
  const std::lock_guard lock(mutex);
  if (reported.insert(line).second) std::fputs((line + "\n").c_str(), stderr);
}

std::string cannotBeRead(const std::filesystem::path& file, const std::string& reason) {
  return "The preferences file " + file.string() + " cannot be read: " + reason + ".";
}

std::string cannotBeWritten(const std::filesystem::path& file, const std::string& reason) {
  return "The preferences file " + file.string() + " cannot be written: " + reason + ".";
}

// An advisory lock on "<file>.lock" for the object's life: shared for readers, exclusive for
// writers. Where the lock file cannot be opened (a folder not yet made, or read-only) the
// holder goes on unlocked: every write replaces the file whole, so a reader still sees either
// the old or the new file.
class FileLock {
 public:
  FileLock(const std::filesystem::path& file, bool exclusive) {
    const std::filesystem::path lockFile = withSuffix(file, kLockSuffix);
    m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) m_fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return;
    while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int m_fd = -1;
};

// libplist reads reals with strtod, which follows the locale: under a German locale "0.5"
// would read as 0. This switches the calling thread alone to the C locale meanwhile.
class CLocaleScope {
 public:
  CLocaleScope() {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    m_previous = uselocale(cLocale);
  }
  ~CLocaleScope() { uselocale(m_previous); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t m_previous;
};

struct PlistFree {
  void operator()(void* node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

Plist newDictionary() { return Plist(plist_new_dict()); }

enum class LoadState { Loaded, Damaged, Unreadable };

// The dictionary in the file (an empty one when there is no file). A file that is there but
// cannot be read is Unreadable; one that reads but is no property list dictionary is Damaged.
LoadState loadDictionary(const std::filesystem::path& file, Plist& dictionary, std::string& message) {
  std::string bytes;
  int error = 0;
  switch (readWholeRegularFile(file, bytes, std::numeric_limits<std::uint32_t>::max(), error)) {
    case WholeFileResult::read: break;
    case WholeFileResult::cannotOpen:
      if (error == ENOENT) {
        dictionary = newDictionary();
        return LoadState::Loaded;
      }
      message = cannotBeRead(file, errorText(error));
      return LoadState::Unreadable;
    case WholeFileResult::notRegularFile:
      message = cannotBeRead(file, "not a regular file");
      return LoadState::Unreadable;
    case WholeFileResult::cannotRead:
      message = cannotBeRead(file, errorText(error));
      return LoadState::Unreadable;
    case WholeFileResult::tooLarge: return LoadState::Damaged;  // larger than libplist can parse
  }

  plist_t root = nullptr;
  {
    CLocaleScope cLocale;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  }
  dictionary.reset(root);
  if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) return LoadState::Damaged;
  return LoadState::Loaded;
}

// Moves a damaged file aside, so that nothing overwrites what the user may still want, and
// says so once. Only called under the exclusive locks. False, with the reason in `message`,
// when it could not be moved.
bool setAsideDamaged(const std::filesystem::path& file, std::string& message) {
  const std::filesystem::path damaged = withSuffix(file, kDamagedSuffix);
  std::error_code error;
  std::filesystem::rename(file, damaged, error);
  if (error) {
    message = cannotBeWritten(file, "it is not a readable property list and cannot be renamed to " +
                                        damaged.string() + " (" + error.message() + ")");
    return false;
  }
  reportOnce("Tavlo: the preferences file " + file.string() + " is not a readable property list; it was renamed to " +
             damaged.string() + " and the preferences start empty.");
  return true;
}

// The dictionary as readers see it: damaged content is moved aside (under the exclusive
// locks, after looking again) and reads as an empty store. Null, with the reason in `message`,
// when the file cannot be read. `asInFile`: the file was read as it stands, not set aside.
Plist readDictionary(const std::filesystem::path& file, bool& asInFile, std::string& message) {
  Plist dictionary;
  asInFile = false;
  {
    std::shared_lock threads(processMutex());
    FileLock processes(file, false);
    switch (loadDictionary(file, dictionary, message)) {
      case LoadState::Loaded:
        asInFile = true;
        return dictionary;
      case LoadState::Unreadable: return nullptr;
      case LoadState::Damaged: break;
    }
  }
  std::unique_lock threads(processMutex());
  FileLock processes(file, true);
  switch (loadDictionary(file, dictionary, message)) {
    case LoadState::Loaded: return dictionary;  // another writer got here first
    case LoadState::Unreadable: return nullptr;
    case LoadState::Damaged: break;
  }
  // A damaged file that stays where it is reads as empty too; storing into it is refused.
  if (std::string notMoved; !setAsideDamaged(file, notMoved)) reportOnce(notMoved);
  return newDictionary();
}

using Values = std::map<std::string, PreferenceValue, std::less<>>;

Values valuesOf(plist_t dictionary);

// What identifies the content of the file at a path: a write replaces the file (a new inode),
// an edit in place changes its size or its times.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // nanoseconds
  std::int64_t changed = 0;

  bool operator==(const FileIdentity&) const = default;
};

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

std::optional<FileIdentity> identityOf(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
                      nanoseconds(status.st_ctim)};
}

// A file changed within this long before it was read may change again within the same tick of
// the file system's clock without its times showing it: its values are read again next time.
constexpr std::int64_t kSettledNanoseconds = 2'000'000'000;

bool settledAt(const FileIdentity& identity) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now) - std::max(identity.modified, identity.changed) > kSettledNanoseconds;
}

// The values of the file read last, while the file there is still the one read: a run reads
// its preferences many times a patient, and a stat is much cheaper than a locked read and a
// parse. Process-wide, as the locks are.
struct ReadValues {
  std::filesystem::path file;
  FileIdentity identity;
  std::shared_ptr<const Values> values;
};

std::mutex& readValuesMutex() {
  static std::mutex mutex;
  return mutex;
}

ReadValues& lastReadValues() {
  static ReadValues last;
  return last;
}

// Null, with the reason in `message`, when the file cannot be read.
std::shared_ptr<const Values> readValues(const std::filesystem::path& file, std::string& message) {
  const std::optional<FileIdentity> before = identityOf(file);
  if (before) {
    const std::lock_guard lock(readValuesMutex());
    const ReadValues& last = lastReadValues();
    if (last.values && last.identity == *before && last.file == file) return last.values;
  }
  bool asInFile = false;
  const Plist dictionary = readDictionary(file, asInFile, message);
  if (!dictionary) return nullptr;
  auto values = std::make_shared<const Values>(valuesOf(dictionary.get()));
  // Kept only when the file stayed the same while it was read, and has been for a while; a
  // file that could not be read is tried again at the next use.
  if (asInFile && before && settledAt(*before) && identityOf(file) == before) {
    const std::lock_guard lock(readValuesMutex());
    lastReadValues() = ReadValues{file, *before, values};
  }
  return values;
}

// Reads, changes and writes back the dictionary under the exclusive locks. `change` answers
// whether it changed anything; when not, nothing is written. False, with the reason in
// `message`, when the change could not be stored; the file is then as it was.
bool updateDictionary(const std::filesystem::path& file, const std::function<bool(plist_t)>& change,
                      std::string& message) {
  std::unique_lock threads(processMutex());
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    message = cannotBeWritten(file, "its folder " + file.parent_path().string() + " cannot be made (" +
                                        error.message() + ")");
    return false;
  }
  FileLock processes(file, true);
  Plist dictionary;
  switch (loadDictionary(file, dictionary, message)) {
    case LoadState::Loaded: break;
    case LoadState::Unreadable: return false;
    case LoadState::Damaged:
      if (!setAsideDamaged(file, message)) return false;
      dictionary = newDictionary();
      break;
  }
  if (!change(dictionary.get())) return true;

  std::string bytes;
  {
    CLocaleScope cLocale;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(dictionary.get(), &xml, &length);
    if (xml != nullptr) bytes.assign(xml, length);
    plist_to_xml_free(xml);
  }
  if (bytes.empty()) {
    message = cannotBeWritten(file, "the preferences cannot be coded as a property list");
    return false;
  }
  if (std::string reason; !writeFileAtomically(file, bytes, reason, 0600)) {
    message = cannotBeWritten(file, reason);
    return false;
  }
  return true;
}

std::optional<PreferenceValue> valueOfNode(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return std::optional<PreferenceValue>(std::in_place, value != 0);
    }
    case PLIST_UINT: {
      // libplist keeps every integer as 64 bits and writes a negative one with its sign, so
      // the bits give the signed value back. (An unsigned value above the signed range, which
      // only another program could have written, reads as negative.)
      std::uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return std::optional<PreferenceValue>(std::in_place, static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0.0;
      plist_get_real_val(node, &value);
      return std::optional<PreferenceValue>(std::in_place, value);
    }
    case PLIST_STRING: {
      std::uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return std::optional<PreferenceValue>(std::in_place, std::string(text, static_cast<std::size_t>(length)));
    }
    default:
      return std::nullopt;
  }
}

plist_t nodeOfValue(const PreferenceValue& value) {
  if (const bool* flag = std::get_if<bool>(&value)) return plist_new_bool(*flag ? 1 : 0);
  if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    return plist_new_uint(static_cast<std::uint64_t>(*integer));
  }
  if (const double* real = std::get_if<double>(&value)) return plist_new_real(*real);
  return plist_new_string(std::get<std::string>(value).c_str());
}

Values valuesOf(plist_t dictionary) {
  Values values;
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(dictionary, &iterator);
  for (;;) {
    char* key = nullptr;
    plist_t node = nullptr;
    plist_dict_next_item(dictionary, iterator, &key, &node);
    if (node == nullptr) break;
    if (auto value = valueOfNode(node)) values.emplace(key, std::move(*value));
    std::free(key);
  }
  std::free(iterator);
  return values;
}

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_dir;
  }
  return {};
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal integer after optional white space and an optional sign, 0 when there
// is none; beyond the 64-bit range it saturates.
std::int64_t leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  const std::size_t signAt = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i == text.size() || !isDigit(text[i])) return 0;
  const char* begin = text.data() + (negative ? signAt : i);  // from_chars takes the minus itself
  std::int64_t value = 0;
  const auto result = std::from_chars(begin, text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return value;
}

// Truncation toward zero, saturating at the 64-bit range; NaN gives 0.
std::int64_t truncatedInteger(double value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// A string reads as true when, after white space, an optional sign and leading zeros, it
// starts with Y, y, T, t or a digit 1 to 9: "YES", "true", "1", "007" are true; "NO", "false",
// "0", "" and "abc" are false.
bool leadingTruth(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i == text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

PreferencesStore::PreferencesStore(std::filesystem::path file) : m_file(std::move(file)) {}

PreferencesStore PreferencesStore::standardUserDefaults() {
  std::filesystem::path configHome;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is not valid and is ignored, as the XDG rules ask.
  if (xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute()) {
    configHome = xdg;
  } else {
    configHome = homeFolder() / ".config";
  }
  return PreferencesStore(configHome / "tavlo" / "preferences.plist");
}

std::optional<PreferenceValue> PreferencesStore::valueForKey(std::string_view key) const {
  std::string message;
  const std::shared_ptr<const Values> values = readValues(m_file, message);
  if (!values) {
    reportOnce(message);
    return std::nullopt;
  }
  const auto found = values->find(key);
  if (found == values->end()) return std::nullopt;
  return found->second;
}

bool PreferencesStore::canBeRead(std::string& message) const { return readValues(m_file, message) != nullptr; }

bool PreferencesStore::setValue(std::string_view key, const PreferenceValue& value) {
  std::string message;
  const bool stored = updateDictionary(
      m_file,
      [&](plist_t dictionary) {
        plist_dict_set_item(dictionary, std::string(key).c_str(), nodeOfValue(value));
        return true;
      },
      message);
  if (!stored) reportOnce(message);
  return stored;
}

bool PreferencesStore::setValueIfAbsent(std::string_view key, const PreferenceValue& value, std::string& message) {
  return updateDictionary(
      m_file,
      [&](plist_t dictionary) {
        const std::string name(key);
        if (plist_dict_get_item(dictionary, name.c_str()) != nullptr) return false;
        plist_dict_set_item(dictionary, name.c_str(), nodeOfValue(value));
        return true;
      },
      message);
}

bool PreferencesStore::removeValueForKey(std::string_view key) {
  std::string message;
  const bool stored = updateDictionary(
      m_file,
      [&](plist_t dictionary) {
        const std::string name(key);
        if (plist_dict_get_item(dictionary, name.c_str()) == nullptr) return false;
        plist_dict_remove_item(dictionary, name.c_str());
        return true;
      },
      message);
  if (!stored) reportOnce(message);
  return stored;
}

std::map<std::string, PreferenceValue, std::less<>> PreferencesStore::allValues() const {
  std::string message;
  const std::shared_ptr<const Values> values = readValues(m_file, message);
  if (values) return *values;
  reportOnce(message);
  return {};
}

std::int64_t integerValue(const std::optional<PreferenceValue>& value) {
  if (!value) return 0;
  if (const bool* flag = std::get_if<bool>(&*value)) return *flag ? 1 : 0;
  if (const auto* integer = std::get_if<std::int64_t>(&*value)) return *integer;
  if (const double* real = std::get_if<double>(&*value)) return truncatedInteger(*real);
  return leadingInteger(std::get<std::string>(*value));
}

bool boolValue(const std::optional<PreferenceValue>& value) {
  if (!value) return false;
  if (const bool* flag = std::get_if<bool>(&*value)) return *flag;
  if (const auto* integer = std::get_if<std::int64_t>(&*value)) return *integer != 0;
  if (const double* real = std::get_if<double>(&*value)) return *real != 0.0;
  return leadingTruth(std::get<std::string>(*value));
}

bool isBooleanTrue(const std::optional<PreferenceValue>& value) {
  const bool* flag = value ? std::get_if<bool>(&*value) : nullptr;
  return flag != nullptr && *flag;
}

}  // namespace tavlo::platform
