/*
 * Gathers a regular file's content in pieces of up to 64 KiB, ending at end of file, at a read
 * error or once the limit is passed.
 */
#include "platform/WholeFileReader.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/RegularFile.h"

namespace tavlo::platform {

WholeFileResult readWholeRegularFile(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes,
                                     int& error) {
  bytes.clear();
  const RegularFileOpening opening = openRegularFileForReading(path);
  if (opening.notRegular) return WholeFileResult::notRegularFile;
  if (opening.fd < 0) {
    error = opening.error;
    return WholeFileResult::cannotOpen;
  }
  const int fd = opening.fd;
  WholeFileResult result = WholeFileResult::read;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count == 0) break;
    if (count < 0) {
      // A signal cut the call short before it transferred anything, so the same read is tried
      // again.
      if (errno == EINTR) continue;
      error = errno;
      result = WholeFileResult::cannotRead;
      break;
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
    // Checked while reading, so that a file growing meanwhile is still caught.
    if (bytes.size() > maxBytes) {
      // A file of exactly maxBytes still passes; on refusal bytes keeps what was read, at most one
      // buffer over the limit.
      result = WholeFileResult::tooLarge;
      break;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace tavlo::platform
