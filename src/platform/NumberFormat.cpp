/*
 * Turns numbers into text with std::to_chars and back with std::from_chars, neither of which looks
 * at the locale. The formatters write into a stack buffer and copy out the part before result.ptr.
 */
#include "platform/NumberFormat.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tavlo {

std::string formatLong(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters.
  std::array<char, 24> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string formatFixed(double value, int digits) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 400> buffer{};  // the largest double in fixed notation has 309 digits
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
  return std::string(buffer.data(), result.ptr);
}

std::string formatShortest(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 32> buffer{};  // the longest shortest double, "-2.2250738585072014e-308", has 24
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

// The value is not scaled: 12.5 gives "12.5%" and 0.125 gives "0.1%".
std::string formatPercent(double value) { return formatFixed(value, 1) + "%"; }

std::optional<std::int64_t> parseLong(std::string_view text) {
  std::int64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // Leftover text counts as failure: "12x" stops at the x, short of `end`. Empty text and "+5"
  // already fail in from_chars.
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace tavlo
