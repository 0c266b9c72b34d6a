// A worker reads the lines of the chunks the reader cuts. Read one chunk after the other, they
// must be the lines LineReader reads from the whole file: the same lines, the same "no line"
// for a line that reaches the limit, with the same characters, and the rest of such a line read
// as the next one, wherever the chunks end.

#include "scan/ChunkLineReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/LineReader.h"
#include "scan/RecordCutter.h"
#include "support/TempDir.h"

using namespace tavlo;

namespace {

using Answers = std::vector<std::string>;

// One answer of a reader: the line, or "<none:...>" with what it gave for no line.
bool note(bool gotLine, const std::string& line, Answers& answers) {
  if (gotLine) {
    answers.push_back(line);
  } else if (!line.empty()) {
    answers.push_back("<none:" + line + ">");
  }
  return gotLine || !line.empty();
}

Answers fileAnswers(const std::filesystem::path& path) {
  LineReader file;
  EXPECT_TRUE(file.open(path));
  Answers answers;
  std::string line;
  while (note(file.readLineWithLimit(line, kFastqLineLimit), line, answers)) {
  }
  EXPECT_FALSE(file.hadReadError());
  return answers;
}

// The chunks of `lines` lines each, each read to its end, in file order.
Answers chunkAnswers(const std::filesystem::path& path, std::size_t lines) {
  RecordCutter cutter;
  EXPECT_TRUE(cutter.open(path));
  Answers answers;
  FastqChunk chunk;
  std::string line;
  do {
    cutter.cut(chunk, lines);
    ChunkLineReader reader(chunk.text, chunk.endsFile, chunk.readError);
    while (note(reader.readLineWithLimit(line, kFastqLineLimit), line, answers)) {
    }
    EXPECT_FALSE(reader.hadReadError());
    EXPECT_EQ(reader.holdsFurtherNonEmptyLine(), false);
  } while (!chunk.endsFile);
  return answers;
}

std::string mixedLines(std::uint32_t seed, std::size_t size) {
  std::string text;
  std::uint32_t state = seed;
  while (text.size() < size) {
    state = state * 1664525u + 1013904223u;
    const std::size_t length = state % 5 == 0 ? (state >> 8) % 1100 : (state >> 8) % 12;
    const char* ends[] = {"\n", "\r", "\r\n", "\n\r", "\r\r"};
    text += std::string(length, static_cast<char>('a' + state % 26)) + ends[(state >> 4) % 5];
  }
  return text;
}

TEST(ChunkLineReaderTest, ReadsTheLinesOfTheWholeFileWhereverTheChunksEnd) {
  const std::string long1 = std::string(509, 'x');
  const std::string long2 = std::string(510, 'y');
  const std::vector<std::string> texts = {
      "",
      "a",
      "a\nb",
      "a\r",
      "a\r\r",
      "\r",
      "\n",
      "\r\n\n\r",
      "a\rb\r\nc\n\rd\r",
      long1 + "\r" + long2 + "\r\n" + long2 + "\n" + long2 + "\r" + long2 + long1 + "\nz",
      long2 + std::string(700, 'w') + "\r",
      mixedLines(3, 20000),
      mixedLines(5, 20000) + "tail",
      mixedLines(9, 20000) + "\r",
      mixedLines(11, 300000),  // over several of the reader's reads
  };
  test::TempDir dir{"tavlo-chunk-lines"};
  const auto path = dir / "copy.fastq";
  for (const std::string& text : texts) {
    test::writeFile(path, text);
    const Answers expected = fileAnswers(path);
    for (const std::size_t lines : {1, 2, 3, 4, 7, 4000})
      EXPECT_EQ(chunkAnswers(path, lines), expected) << testing::PrintToString(text.substr(0, 40)) << ", " << lines;
  }
}

TEST(ChunkLineReaderTest, AChunkThatEndsTheFileEndsItsLastLineAsTheFileDoes) {
  std::string line;
  // A CR ending a chunk that ends the file: the empty line before it is no line.
  ChunkLineReader emptyBeforeCr("\r", true, 0);
  EXPECT_FALSE(emptyBeforeCr.readLineWithLimit(line, kFastqLineLimit));
  EXPECT_EQ(line, "");
  // A chunk that does not end the file ends at a line end: its last CR ends an empty line too.
  ChunkLineReader emptyBeforeCrMidFile("\r", false, 0);
  EXPECT_TRUE(emptyBeforeCrMidFile.readLineWithLimit(line, kFastqLineLimit));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(emptyBeforeCrMidFile.readLineWithLimit(line, kFastqLineLimit));
  // The read error is known once the chunk is read to its end.
  ChunkLineReader failed("a\nb", true, 5);
  EXPECT_TRUE(failed.readLineWithLimit(line, kFastqLineLimit));
  EXPECT_FALSE(failed.hadReadError());
  EXPECT_TRUE(failed.readLineWithLimit(line, kFastqLineLimit));
  EXPECT_EQ(line, "b");
  EXPECT_TRUE(failed.hadReadError());
  EXPECT_EQ(failed.readError(), 5);
  // A limit below 1 gives no line and reads nothing.
  ChunkLineReader limited("abc\n", true, 0);
  EXPECT_FALSE(limited.readLineWithLimit(line, 0));
  EXPECT_TRUE(limited.readLineWithLimit(line, kFastqLineLimit));
  EXPECT_EQ(line, "abc");
}

}  // namespace
