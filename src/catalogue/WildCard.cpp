/*
 * Finds a pattern by trying each start from the left, and checks sequences for characters other
 * than plain bases.
 */
#include "catalogue/WildCard.h"

namespace tavlo {

std::optional<std::size_t> findSeqWithWildCard(std::string_view text, std::string_view pattern) {
  // Without this test the unsigned subtraction below would wrap and the search would read past the
  // text.
  if (pattern.size() > text.size()) return std::nullopt;
  const std::size_t lastStart = text.size() - pattern.size();
  for (std::size_t start = 0; start <= lastStart; ++start) {
    std::size_t i = 0;
    while (i < pattern.size() && baseMatchesWithWildCard(text[start + i], pattern[i])) ++i;
    if (i == pattern.size()) return start;
  }
  return std::nullopt;
}

bool containsWildCard(std::string_view seq) {
  for (const char c : seq) {
    switch (c) {
      case 'A': case 'C': case 'G': case 'T':
      case 'a': case 'c': case 'g': case 't':
        break;
      default:
        return true;
    }
  }
  return false;
}

}  // namespace tavlo
