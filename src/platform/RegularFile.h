#pragma once

#include <filesystem>

namespace tavlo::platform {

// The outcome of opening an input that must be a regular file.
struct RegularFileOpening {
  int fd = -1;              // open for reading, or -1
  bool notRegular = false;  // refused: a FIFO, a device, a socket or a folder
  int error = 0;            // the system's error when it could not be opened otherwise
};

// Opens `path` for reading when it is a regular file (or a symbolic link to one). A FIFO or a
// device would block the opening or the first read, so the kind is checked before opening,
// the file is opened non-blocking and checked again once open.
RegularFileOpening openRegularFileForReading(const std::filesystem::path& path);

}  // namespace tavlo::platform
