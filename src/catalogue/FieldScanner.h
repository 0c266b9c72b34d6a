#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlo {

// Reads the fields of a catalogue line as the C library's formatted input reads "%s",
// "%lf" and "%ld" one after another from a string (a header is "%s %s %s", an entry line
// "%s %s %s %s %lf %lf %lf %ld"), but without its fixed buffers and in the C locale
// whatever the program's locale. Every field first skips white space. A number is the
// longest stretch that can begin one, so "0.01abc" gives 0.01 and leaves "abc" to the next
// field. The first field that cannot be read stops the scanner: it and every later field
// answer false and leave their target unchanged.
class FieldScanner {
 public:
  // The text ends at its first NUL, as the C string it stands for would.
  explicit FieldScanner(std::string_view text);

  bool word(std::string& out);            // "%s"
  bool real(double& out);                 // "%lf": decimal or hexadecimal, inf, nan
  bool integer(std::int64_t& out);        // "%ld": decimal, clamped to the 64-bit range

 private:
  int charAt(std::size_t pos) const;  // -1 past the end
  bool skipSpace();                   // false when nothing but white space is left
  bool stop();

  std::string_view m_text;
  std::size_t m_pos = 0;
  bool m_stopped = false;
};

}  // namespace tavlo
