#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tavlo::platform {

RegularFileOpening openRegularFileForReading(const std::filesystem::path& path) {
  RegularFileOpening opening;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    opening.error = errno;
    return opening;
  }
  if (!S_ISREG(status.st_mode)) {
    opening.notRegular = true;
    return opening;
  }
  // Non-blocking in case the name was replaced by a FIFO after the check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    opening.error = errno;
    return opening;
  }
  const bool statted = ::fstat(fd, &status) == 0;
  if (!statted || !S_ISREG(status.st_mode)) {
    opening.error = statted ? 0 : errno;
    opening.notRegular = statted;
    ::close(fd);
    return opening;
  }
  // Reading a regular file never blocks anyway; the usual blocking mode keeps reads plain.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  opening.fd = fd;
  return opening;
}

}  // namespace tavlo::platform
