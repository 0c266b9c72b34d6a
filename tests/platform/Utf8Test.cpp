/*
 * Checks the search for the first byte that breaks UTF-8, and the message built from its offset
 * when a path cannot be recorded. Offsets count bytes, not characters, and point to the start of
 * the bad sequence.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavlo::platform {
namespace {

struct Utf8Case {
  std::string label;
  std::string text;
  std::optional<std::size_t> firstBadByte;
};

TEST(Utf8, FindsTheFirstByteThatBeginsNoWellFormedSequence) {
  // In "a\xE2\x82" the three-byte sequence lacks its last byte, so the answer is 1, where it
  // starts, and not the end of the text. ED A0 80 would decode to U+D800, a surrogate, which UTF-8
  // does not allow.
  const std::vector<Utf8Case> cases = {
      {"ASCII", "plain", std::nullopt},
      {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\xA7\xAC", std::nullopt},
      {"the highest code point", "\xF4\x8F\xBF\xBF", std::nullopt},
      {"a Latin-1 byte", "Caf\xE9", 3},
      {"a stray continuation byte", "ab\x80", 2},
      {"a sequence cut short by the end", "a\xE2\x82", 1},
      {"a sequence cut short by ASCII", "a\xC3z", 1},
      {"an overlong form", "x\xC0\xAE", 1},
      {"a surrogate", "\xED\xA0\x80", 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"0xFF", "\xC3\xA9\xFF", 2},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(firstNonUtf8Byte(c.text), c.firstBadByte) << c.label;
    EXPECT_EQ(isValidUtf8(c.text), !c.firstBadByte) << c.label;
  }
}

TEST(Utf8, NamesThePathAndTheOffsetOfItsFirstBadByte) {
  // "/run/Caf" takes up bytes 0 to 7, so the bad byte is at 8.
  EXPECT_EQ(notUtf8PathReason("The input", "/run/Caf\xE9.fastq"),
            "The input /run/Caf\xE9.fastq is not valid UTF-8 at byte offset 8; the results can only record names in "
            "UTF-8.");
  // An empty reason means that the path can be used.
  EXPECT_EQ(notUtf8PathReason("The input", "/run/Caf\xC3\xA9.fastq"), "");
}

}  // namespace
}  // namespace tavlo::platform
