#pragma once

#include <algorithm>
#include <string_view>

namespace tavlo::platform {

// Whether two texts are the same when A–Z count as a–z: how keywords and column names of
// files written by hand or by spreadsheets are matched. Other bytes must be equal.
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&lower](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace tavlo::platform
