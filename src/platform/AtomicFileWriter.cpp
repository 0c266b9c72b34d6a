#include "platform/AtomicFileWriter.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace tavlo::platform {

namespace {

constexpr int kNameAttempts = 100;
constexpr int kMostLinksFollowed = 40;  // as the system itself follows them
constexpr std::size_t kSuffixLength = 6;

std::string randomSuffix() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string suffix(kSuffixLength, 'x');
  for (char& c : suffix) c = kAlphabet[generator() % (sizeof kAlphabet - 1)];
  return suffix;
}

// The longest file name the folder takes; NAME_MAX where it does not say.
std::size_t mostNameBytesIn(const std::filesystem::path& folder) {
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

}  // namespace

bool followSymbolicLinks(std::filesystem::path& path) {
  for (int followed = 0; followed < kMostLinksFollowed; ++followed) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return true;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return true;  // the writing itself will give the reason
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return false;
}

std::filesystem::path temporaryNameFor(const std::filesystem::path& target, const std::string& suffix,
                                       std::size_t mostNameBytes) {
  static constexpr std::string_view kBefore = ".";
  static constexpr std::string_view kAfter = ".tmp-";
  std::string name = target.filename().string();
  const std::size_t room = kBefore.size() + kAfter.size() + suffix.size();
  if (mostNameBytes > room && name.size() > mostNameBytes - room) {
    std::size_t kept = mostNameBytes - room;
    // Not inside a UTF-8 character: back off its continuation bytes.
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
    name.resize(kept);
  }
  return folderOf(target) / (std::string(kBefore) + name + std::string(kAfter) + suffix);
}

bool writeAll(int fd, const void* bytes, std::size_t size) {
  const auto* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = ::write(fd, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;
      return false;
    }
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, Durability durability, mode_t mode)
    : m_target(std::move(target)), m_durability(durability), m_mode(mode) {}

AtomicFileWriter::~AtomicFileWriter() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
}

bool AtomicFileWriter::fail(int error) { return fail(std::generic_category().message(error)); }

bool AtomicFileWriter::fail(std::string reason) {
  m_failure = std::move(reason);
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  m_temporary.clear();
  return false;
}

bool AtomicFileWriter::checkTargetAndTakeItsOwnerAndMode(bool takeOwnerAndMode) {
  struct stat target {};
  if (::stat(m_target.c_str(), &target) != 0) return errno == ENOENT || fail(errno);
  if (S_ISDIR(target.st_mode)) return fail(EISDIR);
  // Renamed over, a device or a FIFO would stop being one.
  if (!S_ISREG(target.st_mode)) return fail("it is not a regular file, and only a regular file is replaced");
  if (!takeOwnerAndMode) return true;
  // The owner first, as a change of owner clears the set-user-ID and set-group-ID bits. A user
  // who may not give the file away keeps at least its group where that is one of theirs.
  if (::fchown(m_fd, target.st_uid, target.st_gid) != 0 && errno == EPERM)
    static_cast<void>(::fchown(m_fd, static_cast<uid_t>(-1), target.st_gid));
  return ::fchmod(m_fd, target.st_mode & 07777) == 0 || fail(errno);
}

bool AtomicFileWriter::open() {
  if (!followSymbolicLinks(m_target)) return fail(ELOOP);
  if (!checkTargetAndTakeItsOwnerAndMode(false)) return false;
  const std::filesystem::path folder = folderOf(m_target);
  // Unnamed where the file system allows, so that a process killed before the commit leaves
  // nothing behind; a named hidden file elsewhere.
  m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, m_mode);
  if (m_fd >= 0) return true;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
  return openNamed(folder);
}

bool AtomicFileWriter::openNamed(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path candidate = temporaryNameFor(m_target, randomSuffix(), mostNameBytesIn(folder));
    // O_EXCL with a fresh name: never follows or reuses what someone else put there.
    m_fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, m_mode);
    if (m_fd >= 0) {
      m_temporary = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

bool AtomicFileWriter::nameUnnamedFile() {
  const std::size_t mostNameBytes = mostNameBytesIn(folderOf(m_target));
  const std::string openFile = "/proc/self/fd/" + std::to_string(m_fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path candidate = temporaryNameFor(m_target, randomSuffix(), mostNameBytes);
    int linked = ::linkat(AT_FDCWD, openFile.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the open file itself (this needs a privilege that root has).
    if (linked != 0 && errno == ENOENT) linked = ::linkat(m_fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      m_temporary = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool AtomicFileWriter::write(const void* bytes, std::size_t size) {
  if (m_fd < 0) return fail(EBADF);
  return writeAll(m_fd, bytes, size) || fail(errno);
}

bool AtomicFileWriter::commit() {
  if (m_fd < 0) return fail(EBADF);
  if (!checkTargetAndTakeItsOwnerAndMode(m_keepOwnerAndMode)) return false;
  if (m_durability == Durability::flushedToDisk && ::fsync(m_fd) != 0) return fail(errno);
  if (m_temporary.empty() && !nameUnnamedFile()) return fail(errno);
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) return fail(errno);
  if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return fail(errno);
  m_temporary.clear();
  if (m_durability == Durability::flushedToDisk) {
    // Makes the rename itself durable; the target is whole either way.
    const int folder = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }
  return true;
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string& reason,
                         mode_t mode) {
  AtomicFileWriter writer(target, AtomicFileWriter::Durability::flushedToDisk, mode);
  if (writer.open() && writer.write(bytes.data(), bytes.size()) && writer.commit()) return true;
  reason = writer.failure();
  return false;
}

}  // namespace tavlo::platform
