#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace tavlo::test {

// Switches the whole process to the German locale, whose decimal separator is a comma, for
// the life of the object, and back to the locale before. A system without the locale gets it
// generated once into a temporary folder with localedef.
class GermanLocale {
 public:
  GermanLocale() : m_previous(std::setlocale(LC_ALL, nullptr)) {
    m_active = std::setlocale(LC_ALL, kName) != nullptr;
    if (!m_active && generated()) m_active = std::setlocale(LC_ALL, kName) != nullptr;
  }
  ~GermanLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  // False when the locale is neither installed nor can be generated; the test then skips.
  bool active() const { return m_active; }

 private:
  static constexpr const char* kName = "de_DE.UTF-8";

  static bool generated() {
    static TempDir folder("tavlo-locale");
    static const bool ok = [] {
      const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / kName).string() + "' >/dev/null 2>&1";
      [[maybe_unused]] const int status = std::system(command.c_str());  // warnings give a non-zero status
      if (!std::filesystem::exists(folder / kName)) return false;
      setenv("LOCPATH", folder.path().c_str(), 1);
      return true;
    }();
    return ok;
  }

  std::string m_previous;
  bool m_active = false;
};

}  // namespace tavlo::test
