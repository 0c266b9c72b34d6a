/*
 * Splits names and paths purely as text, without asking the file system.
 */
#include "platform/PathNames.h"

namespace tavlo {

std::string extensionOf(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string lastPathComponent(const std::string& path) {
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return path.empty() ? std::string() : std::string("/");
  std::size_t slash = path.rfind('/', end);
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // For "a/b//", end is 2 and slash is 1, so one character from index 2 gives "b".
  return path.substr(start, end + 1 - start);
}

}  // namespace tavlo
