#pragma once

#include <string>

namespace tavlo {

// The part of a name after its last dot (compared exactly: "gz" marks a compressed input),
// "" when the name has no dot.
std::string extensionOf(const std::string& name);

// The last path component; trailing slashes are ignored, and the empty path gives "".
std::string lastPathComponent(const std::string& path);

}  // namespace tavlo
