#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavlo::test {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  explicit TempDir(std::string_view tag = "tavlo-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// Writes bytes to a file, creating or replacing it.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// The whole content of a file, or an empty text when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace tavlo::test
