// The rules of a line, shared by every line reader: whatever pieces the input comes in, the
// splitter must find the lines that readLineWithLimit, reading one character at a time, finds,
// and its counting of lines, 64 bytes at a time where it can, must end where such a reading's.

#include "platform/LineSplitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "support/LinesByCharacters.h"

namespace tavlo::platform {
namespace {

using Answers = std::vector<std::string>;

// The answers of test::linesByCharacters by the splitter, given the text `piece` bytes more at a
// time once it asks for more.
Answers readBySplitter(const std::string& text, std::size_t limit, std::size_t piece) {
  Answers answers;
  LineSplitter splitter;
  std::size_t pos = 0;
  std::size_t given = std::min(piece, text.size());
  std::string line;
  for (;;) {
    const LineSplitter::Step step = splitter.scanLine(text.data() + pos, given - pos, limit);
    line.append(text, pos, step.characters);
    pos += step.taken;
    if (step.stop == LineSplitter::Stop::line) {
      answers.push_back(line);
    } else if (step.stop == LineSplitter::Stop::limit) {
      answers.push_back("<none:" + line + ">");
    } else {
      EXPECT_EQ(pos, given);
      if (given < text.size()) {
        given = std::min(given + piece, text.size());
        continue;
      }
      if (splitter.endAtInputEnd()) answers.push_back(line);
      return answers;
    }
    line.clear();
  }
}

// The chunks of test::chunksByCharacters by the splitter's count, given the text `piece` bytes
// more at a time once it has taken all it was given, as the record cutter gives it its reads.
std::vector<std::string> chunksBySplitter(const std::string& text, std::size_t lines, std::size_t limit,
                                          std::size_t piece) {
  std::vector<std::string> chunks;
  LineSplitter splitter;
  std::size_t start = 0;
  std::size_t pos = 0;
  std::size_t given = 0;
  std::size_t found = 0;
  for (;;) {
    if (pos == given) {
      if (given == text.size()) {
        splitter.endAtInputEnd();
        if (pos > start || chunks.empty()) chunks.push_back(text.substr(start));
        return chunks;
      }
      given = std::min(given + piece, text.size());
    }
    const LineSplitter::Count count = splitter.countLines(text.data() + pos, given - pos, lines - found, limit);
    EXPECT_TRUE(count.stop != LineSplitter::Stop::more || pos + count.taken == given);
    pos += count.taken;
    found += count.lines;
    if (found == lines || count.stop == LineSplitter::Stop::limit) {
      chunks.push_back(text.substr(start, pos - start));
      start = pos;
      found = 0;
      if (pos == text.size()) return chunks;
    }
  }
}

// Lines of many lengths, mostly short, some past any limit below, ending in LF, CR or CRLF,
// and lines of 63 to 66 characters, which end right before, at and right after a block's end.
std::string mixedLines(std::uint32_t seed, std::size_t size) {
  std::string text;
  std::uint32_t state = seed;
  while (text.size() < size) {
    state = state * 1664525u + 1013904223u;
    std::size_t length = (state >> 8) % 160;
    if (state % 9 == 0) length = (state >> 8) % 700;
    if (state % 11 == 0) length = 63 + (state >> 8) % 4;
    const char* ends[] = {"\n", "\n", "\n", "\n", "\r", "\r\n", "\n\r"};
    text += std::string(length, static_cast<char>('a' + state % 26)) + ends[(state >> 4) % 7];
  }
  return text;
}

std::vector<std::string> texts() {
  return {
      "",
      "a",
      "\n",
      "\r",
      "\r\n",
      "a\nb\n",
      "a\rb\r",
      "a\r\nb\r\n",
      "a\nb",
      "a\r",
      "a\r\rb",
      "a\n\r\nb",
      "\r\n\n\r",
      "abcde\nxy\n",
      "abcdefg\r\nxy",
      "abcdefghijkl",
      "abcde\rxy\r",
      std::string(1000, '\n') + std::string(300, '\r') + "x\r\n\r\n",
      std::string(3000, 'G') + "\n" + std::string(129, 'T') + "\r",
      mixedLines(1, 6000),
      mixedLines(2, 6000) + "tail",
      mixedLines(3, 6000) + "\r",
      mixedLines(4, 40000),
  };
}

const std::size_t kLimits[] = {1, 2, 5, 64, 65, 66, 129, 130, 510};
const std::size_t kPieces[] = {1, 2, 3, 63, 64, 65, 4096, std::size_t{1} << 20};

TEST(LineSplitter, FindsTheLinesOfACharacterByCharacterReadingInPiecesOfAnySize) {
  for (const std::string& text : texts()) {
    for (const std::size_t limit : kLimits) {
      const Answers expected = test::linesByCharacters(text, limit);
      for (const std::size_t piece : kPieces) {
        if (piece < 64 && text.size() > 10000) continue;  // the small pieces of the long texts add nothing
        ASSERT_EQ(readBySplitter(text, limit, piece), expected)
            << testing::PrintToString(text.substr(0, 30)) << " (" << text.size() << " bytes), limit " << limit
            << ", pieces of " << piece;
      }
    }
  }
}

TEST(LineSplitter, CountsLinesWhereACharacterByCharacterCuttingEndsItsChunks) {
  for (const std::string& text : texts()) {
    for (const std::size_t limit : kLimits) {
      for (const std::size_t lines : {1, 2, 3, 7, 64, 1000}) {
        const std::vector<std::string> expected = test::chunksByCharacters(text, lines, limit);
        for (const std::size_t piece : kPieces) {
          if (piece < 64 && text.size() > 10000) continue;
          ASSERT_EQ(chunksBySplitter(text, lines, limit, piece), expected)
              << testing::PrintToString(text.substr(0, 30)) << " (" << text.size() << " bytes), limit " << limit << ", "
              << lines << " lines, pieces of " << piece;
        }
      }
    }
  }
}

TEST(LineSplitter, ALimitOfZeroLetsNoLineThroughAndTakesNothing) {
  LineSplitter splitter;
  const std::string text = "abc\n";
  const LineSplitter::Step none = splitter.scanLine(text.data(), text.size(), 0);
  EXPECT_EQ(none.stop, LineSplitter::Stop::limit);
  EXPECT_EQ(none.taken, 0u);
  const LineSplitter::Step line = splitter.scanLine(text.data(), text.size(), 999);
  EXPECT_EQ(line.stop, LineSplitter::Stop::line);
  EXPECT_EQ(line.characters, 3u);
  EXPECT_EQ(line.taken, 4u);
  EXPECT_EQ(lineLimit(0), 0u);
  EXPECT_EQ(lineLimit(-5), 0u);
  EXPECT_EQ(lineLimit(510), 510u);
}

// A CR given last ends an empty line before another line, and none at the input's end; a line
// with characters is one either way.
TEST(LineSplitter, EndsTheLastLineByWhatFollowsIt) {
  const std::vector<std::tuple<std::string, bool, bool>> cases = {
      {"", false, false}, {"\r", false, true}, {"a", true, true}, {"a\r", true, true}, {"a\n", false, false}};
  for (const auto& [text, atInputEnd, atLineStart] : cases) {
    for (const bool inputEnds : {true, false}) {
      LineSplitter splitter;
      const char* bytes = text.data();
      std::size_t size = text.size();
      for (;;) {
        const LineSplitter::Step step = splitter.scanLine(bytes, size, 510);
        bytes += step.taken;
        size -= step.taken;
        if (step.stop != LineSplitter::Stop::line) break;
      }
      EXPECT_EQ(inputEnds ? splitter.endAtInputEnd() : splitter.endAtLineStart(), inputEnds ? atInputEnd : atLineStart)
          << testing::PrintToString(text) << (inputEnds ? " at the input's end" : " before a line");
    }
  }
}

TEST(LineSplitter, SkipsTheLineEndsBetweenTwoLines) {
  LineSplitter splitter;
  const std::string text = "\n\r\n\r\rx\ny\r";
  EXPECT_EQ(splitter.skipLineEnds(text.data(), text.size()), 5u);
  const LineSplitter::Step x = splitter.scanLine(text.data() + 5, text.size() - 5, 510);
  EXPECT_EQ(x.characters, 1u);
  EXPECT_EQ(x.taken, 2u);
  EXPECT_EQ(splitter.skipLineEnds(text.data() + 7, text.size() - 7), 0u);
  EXPECT_EQ(splitter.skipLineEnds(text.data() + 8, text.size() - 8), 1u);
}

}  // namespace
}  // namespace tavlo::platform
