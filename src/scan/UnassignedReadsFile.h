#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/AtomicFileWriter.h"
#include "platform/FilePtr.h"

namespace tavlo {

// The permission bits of a new unassigned-reads file, before the umask: its read pairs are
// patient data, kept like the working copies of the inputs.
inline constexpr mode_t kUnassignedReadsFileMode = 0600;

// The unassigned-reads file of one scan. It has no name while the scan writes it (where the
// file system allows), so that a run killed meanwhile leaves no partial file; keep() names it
// once the run has succeeded, replacing an older file of that name. Destroyed unkept, it goes
// and leaves an older file as it was. Anything but a regular file at the path (a device, a
// pipe, a folder) is opened in place as a stream would be, and never replaced.
class UnassignedReadsFile {
 public:
  explicit UnassignedReadsFile(std::string path);

  // The stream the scan writes the file through and closes before keep(); empty when the file
  // cannot be made, with the reason in failure().
  FilePtr open();
  // Gives the written file its name; false with the reason in failure().
  [[nodiscard]] bool keep();
  bool kept() const { return m_kept; }
  const std::string& path() const { return m_path; }
  const std::string& failure() const { return m_failure; }

 private:
  FilePtr failed(int error);

  std::string m_path;
  std::unique_ptr<platform::AtomicFileWriter> m_unnamed;  // none for a file opened in place
  std::string m_failure;
  bool m_kept = false;
};

}  // namespace tavlo
