/*
 * Makes a path absolute, then drops trailing separators by stepping to the parent, stopping at a
 * bare root.
 */
#include "platform/WholePath.h"

#include <system_error>

namespace tavlo {

std::filesystem::path wholePath(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path whole = path.is_absolute() ? path : std::filesystem::absolute(path, ignored).lexically_normal();
  while (!whole.has_filename() && whole.has_relative_path()) whole = whole.parent_path();
  return whole;
}

}  // namespace tavlo
