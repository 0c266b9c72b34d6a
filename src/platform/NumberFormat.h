#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlo {

// Locale-independent number texts (a German desktop must still read 12.5%, never 12,5%).

// "%ld": decimal, a minus sign when negative, no grouping.
std::string formatLong(std::int64_t value);
// "%0.<digits>f": fixed-point with exactly `digits` decimals, as the C locale writes it.
std::string formatFixed(double value, int digits);
// The shortest text that reads back as the same double: "0.0123", "1e-12", "0" (what a program
// reading a rate needs, where "%0.10f" would write a small one as 0.0000000000).
std::string formatShortest(double value);
// "%0.1f%%": one decimal and a percent sign.
std::string formatPercent(double value);

// The whole text read as "%ld" writes it (decimal, a minus sign when negative); none when it holds
// anything else or a number out of range.
std::optional<std::int64_t> parseLong(std::string_view text);

}  // namespace tavlo
