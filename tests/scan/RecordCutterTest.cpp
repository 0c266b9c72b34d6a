// The reader cuts a copy into chunks of whole lines by counting line ends 64 bytes at a time.
// Wherever the blocks, the reads of the file and the line ends fall, the chunks must be those
// of a byte-by-byte cutting.

#include "scan/RecordCutter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFileWriter.h"
#include "platform/GrowingFile.h"
#include "support/LinesByCharacters.h"
#include "support/TempDir.h"

using namespace tavlo;

namespace {

// The chunks of `lines` lines each, cut one byte at a time: a line ends at LF, CR or CRLF, and
// one that reaches the limit ends its chunk there.
std::vector<std::string> cutByteByByte(const std::string& text, std::size_t lines) {
  return test::chunksByCharacters(text, lines, static_cast<std::size_t>(kFastqLineLimit));
}

// Every chunk up to the one that ends the file; only that one says so, and without an error.
std::vector<std::string> cutAll(RecordCutter& cutter, std::size_t lines, std::size_t textSize) {
  std::vector<std::string> chunks;
  FastqChunk chunk;
  do {
    cutter.cut(chunk, lines);
    chunks.push_back(chunk.text);
    EXPECT_EQ(chunk.readError, 0);
  } while (!chunk.endsFile && chunks.size() <= textSize + 1);
  return chunks;
}

std::string linesOf(const std::vector<std::size_t>& lengths, const std::string& end = "\n") {
  std::string text;
  for (std::size_t i = 0; i < lengths.size(); ++i)
    text += std::string(lengths[i], static_cast<char>('a' + i % 26)) + end;
  return text;
}

std::vector<std::size_t> lengthsFromTo(std::size_t first, std::size_t last) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = first; n <= last; ++n) lengths.push_back(n);
  return lengths;
}

// Lines of 0 to 600 characters ending in LF, CR or CRLF, over 1 MiB in all.
std::string mixedLineEnds() {
  std::string text;
  std::uint32_t state = 11;
  while (text.size() < (1u << 20) + 5000) {
    state = state * 1664525u + 1013904223u;
    const std::size_t length = state % 7 == 0 ? (state >> 8) % 601 : 140 + (state >> 8) % 20;
    const char* ends[] = {"\n", "\n", "\n", "\r", "\r\n"};
    text += std::string(length, 'G') + ends[(state >> 4) % 5];
  }
  return text;
}

struct Case {
  std::string label;
  std::string text;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"no text", ""});
  out.push_back({"one line without its end", std::string(100, 'A')});
  out.push_back(
      {"every length from 0 to 140 and 440 to 530", linesOf(lengthsFromTo(0, 140)) + linesOf(lengthsFromTo(440, 530))});
  out.push_back({"lines of 63: each LF the last byte of a block", linesOf(std::vector<std::size_t>(300, 63))});
  out.push_back({"lines of 64: each LF the first byte of a block", linesOf(std::vector<std::size_t>(300, 64))});
  std::vector<std::size_t> nearTheLimit;  // 509 and 510 at every place in a block
  for (std::size_t shift = 0; shift < 70; ++shift)
    for (std::size_t length : {shift, std::size_t{509}, shift, std::size_t{510}, std::size_t{1100}, std::size_t{0}})
      nearTheLimit.push_back(length);
  out.push_back({"509 and 510 at every offset", linesOf(nearTheLimit)});
  out.push_back({"509 and 510 with CRLF", linesOf(nearTheLimit, "\r\n")});
  out.push_back({"empty lines", std::string(1000, '\n') + std::string(300, '\r') + "x\r\n\r\n"});
  out.push_back({"a line of 2 MiB", "a\n" + std::string(2u << 20, 'C') + "\nb\n"});
  out.push_back({"LF, CR and CRLF over 1 MiB", mixedLineEnds()});
  return out;
}

const std::size_t kLineCounts[] = {1, 2, 3, 4, 5, 7, 64, 4000};

TEST(RecordCutterTest, CutsWhereAByteByByteCuttingDoes) {
  test::TempDir dir{"tavlo-cutter"};
  for (const Case& c : cases()) {
    const auto path = dir / "copy.fastq";
    test::writeFile(path, c.text);
    for (std::size_t lines : kLineCounts) {
      RecordCutter cutter;
      ASSERT_TRUE(cutter.open(path));
      EXPECT_EQ(cutAll(cutter, lines, c.text.size()), cutByteByByte(c.text, lines))
          << c.label << ", " << lines << " lines";
    }
  }
}

// A copy followed as it is written comes in reads of any size.
TEST(RecordCutterTest, CutsACopyFollowedAsItIsWrittenInOddPieces) {
  test::TempDir dir{"tavlo-cutter"};
  for (const Case& c : cases()) {
    for (std::size_t lines : {std::size_t{3}, std::size_t{4000}}) {
      platform::AtomicFileWriter writer(dir / "copy.fastq");
      ASSERT_TRUE(writer.open());
      platform::GrowingFile copy;
      ASSERT_TRUE(copy.begin(writer.fd()));
      std::vector<std::string> chunks;
      std::thread reader([&] {
        RecordCutter cutter;
        cutter.follow(copy);
        chunks = cutAll(cutter, lines, c.text.size());
      });
      std::size_t written = 0;
      for (std::size_t piece = 1; written < c.text.size(); piece = piece * 7 % 40009) {
        const std::size_t size = std::min(piece, c.text.size() - written);
        ASSERT_TRUE(writer.write(c.text.data() + written, size));
        written += size;
        copy.grewTo(written);
      }
      copy.end(true);
      reader.join();
      EXPECT_EQ(chunks, cutByteByByte(c.text, lines)) << c.label << ", " << lines << " lines";
    }
  }
}

TEST(RecordCutterTest, ACopyThatEndsIncompleteEndsItsLastChunkWithTheError) {
  test::TempDir dir{"tavlo-cutter"};
  platform::AtomicFileWriter writer(dir / "copy.fastq");
  ASSERT_TRUE(writer.open());
  platform::GrowingFile copy;
  ASSERT_TRUE(copy.begin(writer.fd()));
  const std::string text = linesOf(std::vector<std::size_t>(10, 150));
  ASSERT_TRUE(writer.write(text.data(), text.size()));
  copy.grewTo(text.size());
  RecordCutter cutter;
  cutter.follow(copy);
  FastqChunk chunk;
  cutter.cut(chunk, 4);
  EXPECT_EQ(chunk.text, text.substr(0, 4 * 151));
  EXPECT_FALSE(chunk.endsFile);
  copy.end(false);  // once the lines already read are cut
  cutter.cut(chunk, 40);
  EXPECT_EQ(chunk.text, text.substr(4 * 151));
  EXPECT_TRUE(chunk.endsFile);
  EXPECT_EQ(chunk.readError, ECANCELED);
}

}  // namespace
