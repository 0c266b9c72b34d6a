#pragma once

#include <filesystem>

namespace tavlo {

// A relative path (from the command line) made whole against the working folder and lexically
// normal, so that a message names the file wherever the program was started; an absolute path
// is kept as given. Either way without a trailing separator.
std::filesystem::path wholePath(const std::filesystem::path& path);

}  // namespace tavlo
