#include "platform/WholeFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tavlo::platform {

WholeFileResult readWholeRegularFile(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes,
                                     int& error) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return WholeFileResult::cannotOpen;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return WholeFileResult::notRegularFile;
  }
  WholeFileResult result = WholeFileResult::read;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      error = errno;
      result = WholeFileResult::cannotRead;
      break;
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
    // Checked while reading, so that a file growing meanwhile is still caught.
    if (bytes.size() > maxBytes) {
      result = WholeFileResult::tooLarge;
      break;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace tavlo::platform
