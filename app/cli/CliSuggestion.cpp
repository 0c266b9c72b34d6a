#include "CliSuggestion.h"

#include <algorithm>
#include <cctype>

namespace tavlo::cli {

namespace {

constexpr std::size_t kMostSteps = 2;
constexpr std::size_t kLettersPerStep = 3;  // at most one step for every three letters of the name

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Steps from `a` to `b`: insertions, deletions, substitutions and swaps of neighbours (each
// stretch of text edited once), ignoring case.
std::size_t stepsBetween(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> closestName(std::string_view word, const std::vector<std::string>& names) {
  std::optional<std::string> closest;
  std::size_t closestSteps = kMostSteps + 1;
  for (const std::string& name : names) {
    const std::size_t steps = stepsBetween(word, name);
    if (steps < closestSteps && steps * kLettersPerStep <= name.size()) {
      closest = name;
      closestSteps = steps;
    }
  }
  return closest;
}

std::string didYouMean(std::string_view word, const std::vector<std::string>& names) {
  const std::optional<std::string> name = closestName(word, names);
  return name ? " (did you mean '" + *name + "'?)" : "";
}

}  // namespace tavlo::cli
