#include "platform/Inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/WorkerPool.h"
#include "support/GzipData.h"

namespace tavlo::platform {

// GoogleTest finds this printer through the namespace of the enum, so it has to stay outside the
// unnamed one. The names are indexed by the enumerator's value and must follow the order of the
// enum.
void PrintTo(InflateOutcome outcome, std::ostream* out) {
  static const char* const names[] = {"complete", "notGzipData", "cutShort", "damaged", "stopped"};
  *out << names[static_cast<int>(outcome)];
}

namespace {

using test::gzipMember;
using test::sampleText;


// A zlib-written member (10-byte header) with a file name, a comment and a header CRC added.
std::string withNameCommentAndHeaderCrc(const std::string& member) {
  std::string header = member.substr(0, 10);
  // Byte 3 holds the flags: 0x08 announces a name, 0x10 a comment and 0x02 a header CRC. The
  // fields must follow in that order, and both texts end with a zero byte.
  header[3] = static_cast<char>(header[3] | 0x08 | 0x10 | 0x02);
  header += std::string("reads.fastq") + '\0' + "a comment" + '\0';
  // Computed once the flags and both texts are in place, because it covers the whole header before
  // it. Only the low 16 bits are stored, low byte first.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size()));
  header += static_cast<char>(crc & 0xff);
  header += static_cast<char>((crc >> 8) & 0xff);
  // The trailer describes the uncompressed data, so it stays valid behind the longer header.
  return header + member.substr(10);
}

// Takes its text by value, so the caller's member stays whole for the other cases. Flipping bits
// with XOR is sure to change the byte, as long as bits is not zero; at must lie inside the text.
std::string withByteFlipped(std::string bytes, std::size_t at, unsigned char bits) {
  bytes[at] = static_cast<char>(bytes[at] ^ bits);
  return bytes;
}

struct Result {
  InflateOutcome outcome;
  std::string output;
};

// A source that gives `bytes` (which outlives it) at most `piece` bytes at a time.
InflateSource piecesOf(const std::string& bytes, std::size_t piece = SIZE_MAX) {
  return [&bytes, piece, given = std::size_t{0}](std::span<unsigned char> buffer) mutable {
    const std::size_t n = std::min({piece, buffer.size(), bytes.size() - given});
    std::memcpy(buffer.data(), bytes.data() + given, n);
    given += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

// A sink that appends every piece to `output`.
InflateSink appendingTo(std::string& output) {
  return [&output](std::span<const unsigned char> out) {
    output.append(reinterpret_cast<const char*>(out.data()), out.size());
    return true;
  };
}

// Inflates `bytes`, given to the inflater `piece` bytes at a time.
Result inflate(InflateEngine engine, const std::string& bytes, std::size_t piece) {
  Result result;
  result.outcome = inflateGzipMembers(*makeInflater(engine), piecesOf(bytes, piece), appendingTo(result.output));
  return result;
}

// The same into memory lent 4,093 bytes at a time, as a copy in memory takes it.
Result inflateIntoLentMemory(InflateEngine engine, const std::string& bytes, std::size_t piece) {
  struct Lent final : InflateTarget {
    unsigned char bytes[4093];
    std::string output;
    std::span<unsigned char> room() override { return bytes; }
    bool filled(std::size_t count) override {
      output.append(reinterpret_cast<const char*>(bytes), count);
      return true;
    }
  } lent;
  const InflateOutcome outcome = inflateGzipMembers(*makeInflater(engine), piecesOf(bytes, piece), lent);
  return {outcome, lent.output};
}

const char* nameOf(InflateEngine engine) { return engine == InflateEngine::isal ? "isal" : "zlib"; }

class InflaterTest : public ::testing::TestWithParam<InflateEngine> {};

struct InflateCase {
  const char* what;
  std::string bytes;
  InflateOutcome outcome;
  std::string output;  // all of it, when complete
};

// BGZF blocks of `text`, `size` bytes of it each, and the end-of-file block when `endBlock`.
std::vector<std::string> bgzfBlocks(const std::string& text, std::size_t size) {
  std::vector<std::string> blocks;
  for (std::size_t at = 0; at < text.size(); at += size) blocks.push_back(gzipMember(text.substr(at, size), true));
  return blocks;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string bytes;
  for (const std::string& part : parts) bytes += part;
  return bytes;
}

// Block `at` with its size field (bytes 16 and 17) changed by `change`.
std::string withBlockSizeChanged(std::vector<std::string> blocks, std::size_t at, int change) {
  std::string& block = blocks[at];
  const int size = (static_cast<unsigned char>(block[16]) | static_cast<unsigned char>(block[17]) << 8) + change;
  block[16] = static_cast<char>(size & 0xff);
  block[17] = static_cast<char>((size >> 8) & 0xff);
  return joined(blocks);
}

std::vector<InflateCase> inflateCases() {
  const std::string a = sampleText(70000, 1);
  const std::string b = sampleText(50000, 2);
  const std::string member = gzipMember(a);
  const std::string second = gzipMember(b);
  // Enough BGZF blocks for several runs of the parallel inflater.
  const std::string text = sampleText(1200000, 3);
  const std::vector<std::string> blocks = bgzfBlocks(text, 20000);
  const std::string end = gzipMember("", true);
  std::vector<std::string> damaged = blocks;
  damaged[30] = withByteFlipped(damaged[30], 200, 0x55);
  std::vector<std::string> wrongCrc = blocks;
  wrongCrc[45] = withByteFlipped(wrongCrc[45], wrongCrc[45].size() - 8, 0x01);
  const std::string whole = joined(blocks) + end;
  return {
      {"one member", member, InflateOutcome::complete, a},
      {"two members", member + second, InflateOutcome::complete, a + b},
      {"blocked members and an empty end member",
       gzipMember(a, true) + gzipMember(b, true) + gzipMember("", true), InflateOutcome::complete, a + b},
      {"a name, a comment and a header CRC", withNameCommentAndHeaderCrc(member), InflateOutcome::complete, a},
      {"an empty member", gzipMember(""), InflateOutcome::complete, ""},
      {"empty", "", InflateOutcome::notGzipData, ""},
      {"plain text", "@r1\nACGT\n+\nIIII\n", InflateOutcome::notGzipData, ""},
      {"the first magic byte alone", "\x1f", InflateOutcome::cutShort, ""},
      {"cut inside the header", member.substr(0, 5), InflateOutcome::cutShort, ""},
      {"cut inside the data", member.substr(0, member.size() / 2), InflateOutcome::cutShort, ""},
      {"cut inside the trailer", member.substr(0, member.size() - 3), InflateOutcome::cutShort, ""},
      {"the second member cut short", member + second.substr(0, second.size() / 2), InflateOutcome::cutShort, ""},
      {"a member begun after the last", member + "\x1f", InflateOutcome::cutShort, ""},
      {"blocked members without the end member", gzipMember(a, true) + gzipMember(b, true), InflateOutcome::cutShort,
       ""},
      {"damaged data", withByteFlipped(member, 200, 0x55), InflateOutcome::damaged, ""},
      {"a damaged second member", member + withByteFlipped(second, 200, 0x55), InflateOutcome::damaged, ""},
      {"a wrong CRC", withByteFlipped(member, member.size() - 8, 0x01), InflateOutcome::damaged, ""},
      {"a wrong length", withByteFlipped(member, member.size() - 4, 0x01), InflateOutcome::damaged, ""},
      {"a reserved header flag", withByteFlipped(member, 3, 0x20), InflateOutcome::damaged, ""},
      {"a method other than deflate", withByteFlipped(member, 2, 0x01), InflateOutcome::damaged, ""},
      {"trailing garbage", member + "garbage", InflateOutcome::notGzipData, ""},
      {"trailing zero bytes", member + std::string(8, '\0'), InflateOutcome::notGzipData, ""},
      {"many BGZF blocks", whole, InflateOutcome::complete, text},
      {"many BGZF blocks without the end block", joined(blocks), InflateOutcome::cutShort, ""},
      {"many BGZF blocks cut inside one", whole.substr(0, whole.size() / 2), InflateOutcome::cutShort, ""},
      {"a damaged BGZF block", joined(damaged) + end, InflateOutcome::damaged, ""},
      {"a BGZF block with a wrong CRC", joined(wrongCrc) + end, InflateOutcome::damaged, ""},
      // Sizes are not checked: the inflater reads on where the deflate data ends.
      {"a BGZF block size too small", withBlockSizeChanged(blocks, 20, -100) + end, InflateOutcome::complete, text},
      {"a BGZF block size too large", withBlockSizeChanged(blocks, 20, 100) + end, InflateOutcome::complete, text},
      {"BGZF blocks, an ordinary member, the end block", joined(blocks) + gzipMember(a) + end,
       InflateOutcome::complete, text + a},
      {"BGZF blocks and trailing garbage", whole + "garbage", InflateOutcome::notGzipData, ""},
  };
}

TEST_P(InflaterTest, EveryWholeMemberIsInflatedAndEveryOtherInputSaysWhyNot) {
  const std::vector<InflateCase> cases = inflateCases();
  // Pieces of one byte cut every header, block and trailer; a whole buffer keeps them together.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{4093}, std::size_t{1} << 20}) {
    for (const InflateCase& c : cases) {
      for (const Result& result : {inflate(GetParam(), c.bytes, piece), inflateIntoLentMemory(GetParam(), c.bytes, piece)}) {
        EXPECT_EQ(result.outcome, c.outcome) << c.what << ", pieces of " << piece;
        if (c.outcome == InflateOutcome::complete) {
          EXPECT_TRUE(result.output == c.output)
              << c.what << ", pieces of " << piece << ": " << result.output.size() << " bytes, not " << c.output.size();
        }
      }
    }
  }
}

TEST_P(InflaterTest, AFailingSourceOrARefusingSinkStopsIt) {
  const std::string bytes = gzipMember(sampleText(200000, 3));
  const auto inflater = makeInflater(GetParam());
  // The sink's test ++sinkCalls < 0 is false from the first call on, so it refuses at once. A
  // count of exactly 1 afterwards shows that it was not called again after refusing.
  int sinkCalls = 0;
  EXPECT_EQ(inflateGzipMembers(
                *inflater,
                [&](std::span<unsigned char> buffer) {
                  std::memcpy(buffer.data(), bytes.data(), std::min(buffer.size(), bytes.size()));
                  return static_cast<std::ptrdiff_t>(std::min(buffer.size(), bytes.size()));
                },
                [&](std::span<const unsigned char>) { return ++sinkCalls < 0; }),
            InflateOutcome::stopped);
  EXPECT_EQ(sinkCalls, 1);

  bool firstRead = true;
  EXPECT_EQ(inflateGzipMembers(
                *makeInflater(GetParam()),
                [&](std::span<unsigned char> buffer) -> std::ptrdiff_t {
                  // A negative count is a read error and must end as stopped. Returning 0 here
                  // would mean the end of the input, and the same 100 bytes would then be a member
                  // cut short.
                  if (!firstRead) return -1;
                  firstRead = false;
                  std::memcpy(buffer.data(), bytes.data(), 100);  // a start, then a read error
                  return 100;
                },
                [](std::span<const unsigned char>) { return true; }),
            InflateOutcome::stopped);
}

// Inflates `bytes` in parallel, `piece` bytes given at a time: on a pool of helpers, with
// helpers that never run what they are given, so that the calling thread inflates every run,
// or with none free, so that it inflates every member straight into the output.
// Helpers on a pool, free or not as told; or none that ever run what they are given.
struct TestHelpers final : InflateHelpers {
  TestHelpers(WorkerPool* pool, bool free) : pool(pool), isFree(free) {}
  bool free() override { return isFree; }
  void run(std::function<void()> task) override {
    ++offered;
    if (pool != nullptr) pool->submit(std::move(task));
  }
  WorkerPool* pool;
  bool isFree;
  int offered = 0;
};

Result inflateInParallel(InflateEngine engine, const std::string& bytes, std::size_t piece, TestHelpers& helpers,
                         int& tasksOffered) {
  Result result;
  tasksOffered = 0;
  result.outcome =
      inflateGzipMembersInParallel(engine, piecesOf(bytes, piece), appendingTo(result.output), helpers);
  tasksOffered = helpers.offered;
  return result;
}

// Every input of the table gives in parallel what it gives in turn: the same outcome, the same
// output, whichever threads inflate the runs.
TEST_P(InflaterTest, InParallelEveryInputGivesWhatItGivesInTurn) {
  WorkerPool helpers(3);
  for (const std::size_t piece : {std::size_t{4093}, std::size_t{1} << 20}) {
    for (const InflateCase& c : inflateCases()) {
      for (int way = 0; way < 3; ++way) {
        TestHelpers offered(way == 0 ? &helpers : nullptr, way != 2);
        int tasksOffered = 0;
        const Result result = inflateInParallel(GetParam(), c.bytes, piece, offered, tasksOffered);
        const std::string what = std::string(c.what) + ", pieces of " + std::to_string(piece) + ", way " + std::to_string(way);
        if (c.what == std::string("many BGZF blocks")) {
          EXPECT_EQ(tasksOffered >= 3, way != 2) << what << ": cut into runs while helpers are free";
        }
        EXPECT_EQ(result.outcome, c.outcome) << what;
        if (c.outcome == InflateOutcome::complete) {
          EXPECT_TRUE(result.output == c.output) << what;
        }
      }
    }
  }
}

// BGZF members inflate to 64 KB at most: their output goes out gathered, not member by member,
// to a sink and to memory lent for it alike, whole and in order.
TEST_P(InflaterTest, TheOutputOfSmallMembersIsHandedOnTogether) {
  std::string text;
  std::string bytes;
  for (int i = 0; i < 100; ++i) {
    const std::string part = sampleText(60000, static_cast<unsigned>(i));
    text += part;
    bytes += gzipMember(part, true);
  }
  bytes += gzipMember("", true);
  std::string output;
  int sinkCalls = 0;
  EXPECT_EQ(inflateGzipMembers(*makeInflater(GetParam()), piecesOf(bytes),
                               [&](std::span<const unsigned char> out) {
                                 ++sinkCalls;
                                 output.append(reinterpret_cast<const char*>(out.data()), out.size());
                                 return true;
                               }),
            InflateOutcome::complete);
  EXPECT_TRUE(output == text);
  EXPECT_LE(sinkCalls, 7) << "6 MB in pieces of 1 MB, not 100 pieces";

  // Lent memory of 10,000 bytes: members span its ends.
  struct Lent final : InflateTarget {
    std::string room_ = std::string(10000, '\0');
    std::string output;
    std::span<unsigned char> room() override { return {reinterpret_cast<unsigned char*>(room_.data()), room_.size()}; }
    bool filled(std::size_t count) override {
      output.append(room_.data(), count);
      return true;
    }
  } lent;
  EXPECT_EQ(inflateGzipMembers(*makeInflater(GetParam()), piecesOf(bytes), lent), InflateOutcome::complete);
  EXPECT_TRUE(lent.output == text);
}

// Runs each parameterized test once per engine that this build offers. The engine's name becomes
// part of the test name, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, InflaterTest, ::testing::ValuesIn(availableInflateEngines()),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST(Inflater, ThisBuildPrefersTheFastestEngineItHas) {
  const std::vector<InflateEngine> engines = availableInflateEngines();
  // Checked first and fatally, because front and back of an empty vector are undefined.
  ASSERT_FALSE(engines.empty());
  EXPECT_EQ(engines.back(), InflateEngine::zlib);  // every build has zlib
  EXPECT_EQ(preferredInflateEngine(), engines.front());
}

}  // namespace
}  // namespace tavlo::platform
