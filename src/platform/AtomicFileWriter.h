#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavlo::platform {

// A file written whole or not at all. The bytes go to a temporary file in the target's folder,
// unnamed where the file system allows it (so that even a killed process leaves nothing), else
// a hidden ".<name>.tmp-XXXXXX", which no directory analysis takes as input. commit() gives an
// unnamed one that hidden name and renames it over the target, so the target is at every
// moment the old file or the complete new one. Destroyed without a commit, the temporary file
// is removed and the target left untouched.
// A target that is a symbolic link stays one: the file it leads to is replaced, by way of a
// temporary file in that file's own folder. A target that is there but no regular file (a
// device, a FIFO, a folder) is never replaced: open() and commit() refuse it.
// The temporary name fits the folder's longest file name whenever the target's own name does:
// a long name is shortened in it.
class AtomicFileWriter {
 public:
  enum class Durability {
    flushedToDisk,  // the new content reaches the disk before it replaces the old
    cacheOnly,      // for working copies that live only as long as one analysis
  };

  // `mode` is the new file's permission before the process's umask applies.
  explicit AtomicFileWriter(std::filesystem::path target, Durability durability = Durability::flushedToDisk,
                            mode_t mode = 0666);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // The file this writer replaces keeps its owner (as far as this user may give it: else its
  // group, else neither) and its permission bits instead of taking `mode`; a new file gets
  // `mode`. Call before commit().
  void keepOwnerAndModeOfReplacedFile() { m_keepOwnerAndMode = true; }

  [[nodiscard]] bool open();
  // Open for reading too, so that readers can follow the file as it is written.
  int fd() const { return m_fd; }
  [[nodiscard]] bool write(const void* bytes, std::size_t size);
  [[nodiscard]] bool commit();
  // The system's reason for the last failure, e.g. "Permission denied".
  const std::string& failure() const { return m_failure; }

 private:
  bool fail(int error);
  bool fail(std::string reason);
  // Refuses a target that is there but no regular file; gives the replaced file's owner and
  // mode to the new one when asked to. False with the reason.
  bool checkTargetAndTakeItsOwnerAndMode(bool takeOwnerAndMode);
  bool openNamed(const std::filesystem::path& folder);
  // Links the unnamed file under a fresh hidden name beside the target; false with errno.
  bool nameUnnamedFile();

  std::filesystem::path m_target;
  std::filesystem::path m_temporary;
  Durability m_durability;
  mode_t m_mode;
  bool m_keepOwnerAndMode = false;
  int m_fd = -1;
  std::string m_failure;
};

// The file `path` names once the symbolic links of its last component are followed, as a
// writer replaces it (a link's target relative to the link's folder); false for a loop.
[[nodiscard]] bool followSymbolicLinks(std::filesystem::path& path);

// The hidden temporary name ".<name>.tmp-<suffix>" beside `target`, with <name> shortened (at
// a UTF-8 character boundary) so that the whole fits `mostNameBytes`.
std::filesystem::path temporaryNameFor(const std::filesystem::path& target, const std::string& suffix,
                                       std::size_t mostNameBytes);

// Writes `bytes` to `target` with an AtomicFileWriter; false with the system's reason.
[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       std::string& reason, mode_t mode = 0666);

// Writes every byte to `fd`, going on after interruptions; false (errno set) on an error.
[[nodiscard]] bool writeAll(int fd, const void* bytes, std::size_t size);

}  // namespace tavlo::platform
