#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tavlo::platform {

enum class WholeFileResult { read, cannotOpen, notRegularFile, cannotRead, tooLarge };

// Reads a whole regular file into `bytes`, refusing more than `maxBytes`. `error` receives the
// system's error number for cannotOpen and cannotRead. A FIFO or a device is refused without
// blocking (openRegularFileForReading).
WholeFileResult readWholeRegularFile(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes,
                                     int& error);

}  // namespace tavlo::platform
