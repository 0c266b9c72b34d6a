#include "platform/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tavlo {
namespace {

// Every answer of the reader until the end of the file: a line as itself, "no line" as
// "<none:...>" with what the buffer holds, so a refused line is seen with its content.
std::vector<std::string> readAll(std::string_view content, int limit) {
  test::TempDir dir;
  test::writeFile(dir / "lines.txt", content);
  LineReader file;
  EXPECT_TRUE(file.open(dir / "lines.txt"));
  std::vector<std::string> answers;
  std::string line;
  for (;;) {
    if (readLineWithLimit(line, limit, file)) {
      answers.push_back(line);
    } else if (line.empty()) {
      break;
    } else {
      answers.push_back("<none:" + line + ">");
    }
  }
  return answers;
}

using Lines = std::vector<std::string>;

TEST(LineReader, EndsLinesAtLineFeedCarriageReturnOrBoth) {
  struct Case {
    std::string content;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},           // last line without a line end
      {"a\r", {"a"}},                 // carriage return right before the end of the file
      {"a\r\rb", {"a", "", "b"}},     // a lone CR between two CRs is an empty line
      {"a\n\r\nb", {"a", "", "b"}},
      {"\r\n\n\r", {"", ""}},         // a final CR with nothing before it is no line
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(readAll(c.content, 999), c.expected) << testing::PrintToString(c.content);
}

TEST(LineReader, KeepsCarriageReturnAndLineFeedTogetherAcrossBufferRefills) {
  // The reader takes 1 MiB at a time; put a CRLF across that boundary.
  constexpr std::size_t kBoundary = 1 << 20;
  const std::string filler(500, 'a');
  std::string content;
  Lines expected;
  while (content.size() + filler.size() + 2 < kBoundary - 1) {
    content += filler + "\r\n";
    expected.push_back(filler);
  }
  const std::string last(kBoundary - 1 - content.size(), 'b');
  content += last + "\r\nc\r\n";
  ASSERT_EQ(content[kBoundary - 1], '\r');
  expected.push_back(last);
  expected.push_back("c");
  EXPECT_EQ(readAll(content, 999), expected);
}

TEST(LineReader, ReportsALineThatReachesTheLimitAsNoLineAndReadsItsRestNext) {
  EXPECT_EQ(readAll("abcd\nxy\n", 5), (Lines{"abcd", "xy"}));                  // limit - 1: whole
  EXPECT_EQ(readAll("abcde\nxy\n", 5), (Lines{"<none:abcde>", "", "xy"}));     // limit: no line
  EXPECT_EQ(readAll("abcdefg\r\nxy", 5), (Lines{"<none:abcde>", "fg", "xy"}));
  EXPECT_EQ(readAll("abcdefghijkl", 5), (Lines{"<none:abcde>", "<none:fghij>", "kl"}));
}

TEST(LineReader, GivesNoLineForALimitBelowOne) {
  test::TempDir dir;
  test::writeFile(dir / "lines.txt", "abc\n");
  LineReader file;
  ASSERT_TRUE(file.open(dir / "lines.txt"));
  std::string line = "old";
  EXPECT_FALSE(readLineWithLimit(line, 0, file));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(readLineWithLimit(line, 999, file));
  EXPECT_EQ(line, "abc");
}

}  // namespace
}  // namespace tavlo
