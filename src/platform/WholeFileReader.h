#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tavlo::platform {

enum class WholeFileResult { read, cannotOpen, notRegularFile, cannotRead, tooLarge };

// Reads a whole regular file into `bytes`, refusing more than `maxBytes`. `error` receives the
// system's error number for cannotOpen and cannotRead. The file is opened without blocking,
// so a FIFO put in its place cannot hang the reader.
WholeFileResult readWholeRegularFile(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes,
                                     int& error);

}  // namespace tavlo::platform
