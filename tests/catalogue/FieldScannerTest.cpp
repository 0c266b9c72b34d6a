/*
 * Reads the same lines through FieldScanner and through the C library's sscanf and checks that
 * both agree on the number of fields, the words, the exact bits of the reals and the integer. One
 * function gives the expected fields and another the actual ones, both as an EntryFields, so the
 * lines need no hand-written results. Two further tests look at the scanner alone: a failed read
 * leaves its target as it was, and a NUL byte ends the text.
 */
#include "catalogue/FieldScanner.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tavlo {
namespace {

// The eight fields of an entry line and how many of them were read, in order.
struct EntryFields {
  std::array<std::string, 4> words;
  std::array<double, 3> reals{};
  // A long because the %ld conversion writes through a pointer to long.
  long integer = 0;
  int read = 0;
};

EntryFields byCLibrary(const std::string& line) {
  // Every word of these lines is far shorter than the buffers.
  std::array<std::array<char, 1000>, 4> words{};
  EntryFields fields;
  const int read = std::sscanf(line.c_str(), "%s %s %s %s %lf %lf %lf %ld", words[0].data(), words[1].data(),
                               words[2].data(), words[3].data(), &fields.reals[0], &fields.reals[1],
                               &fields.reals[2], &fields.integer);
  // sscanf returns EOF, a negative number, when the text ends before the first conversion, as for
  // "" and "   ". That counts as no field read.
  fields.read = read < 0 ? 0 : read;
  // The buffers start out zeroed, so a word that was not read becomes an empty string.
  for (std::size_t i = 0; i < words.size(); ++i) fields.words[i] = words[i].data();
  return fields;
}

EntryFields byScanner(const std::string& line) {
  FieldScanner scanner(line);
  EntryFields fields;
  std::int64_t integer = 0;
  // The elements of a braced list are evaluated from left to right, so these calls consume the
  // line in field order.
  const bool read[] = {scanner.word(fields.words[0]), scanner.word(fields.words[1]),
                       scanner.word(fields.words[2]), scanner.word(fields.words[3]),
                       scanner.real(fields.reals[0]), scanner.real(fields.reals[1]),
                       scanner.real(fields.reals[2]), scanner.integer(integer)};
  fields.integer = static_cast<long>(integer);
  while (fields.read < 8 && read[fields.read]) ++fields.read;
  // After the first failed read the later ones must fail too, as sscanf gives up at its first
  // failed conversion. For "0.01abc 0.01 0.05 500" the four words and 0.01 are read, the next real
  // meets "abc", and fields 5 to 7 must all be false.
  for (int i = fields.read; i < 8; ++i) EXPECT_FALSE(read[i]) << "field " << i << " read after a failed one";
  return fields;
}

// Compares bytes, not values: 0.0 and -0.0 differ here, and a NaN equals a NaN with the same bits,
// the opposite of what == says.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FieldScanner, ReadsEntryLinesAsTheCLibrarysFormattedInputDoes) {
  const std::vector<std::string> tails = {
      "0.001 0.01 0.05 500",
      "0.001\t0.01  0.05\v500 and more words",
      "1e-3 -2.5E+2 +.5 +12",
      "0.01abc 0.01 0.05 500",  // the numeric start of a word is read, the rest stops the next
      "0.01-5 7 9",             // a sign ends the number and starts the next one
      "1.5.5 2",
      "1e 2 3 4",               // an exponent without digits: the mantissa is kept
      "1e+ 2 3 4",
      "1e5e5 2 3 4",
      "1.e3 .5e-3 5. 6",
      ". 1 2 3",
      "- 1 2 3",
      "+-5 1 2 3",
      "inf -INFINITY NaN 4",
      "infx 2 3 4",
      "infix 2 3 4",
      "infinit 2 3 4",
      "nax 2 3 4",
      "-nan +inf 0 1",
      "0x1p3 0X.8 -0x1P-2 7",
      "0x1e5 0x 2 3",
      "0xg 1 2 3",
      "0x.p1 2 3 4",
      "00x1p3 2 3 4",
      "1e400 1e-400 4.9e-324 5",
      "1,5 2 3 4",
      "0.001 0.01 0.05 500x",
      "0.001 0.01 0.05 -0x10",
      "0.001 0.01 0.05 007",
      "0.001 0.01 0.05 99999999999999999999",
      "0.001 0.01 0.05 -9223372036854775808",
      "0.001 0.01 0.05 -99999999999999999999",
      "0.001 0.01 0.05 +",
      "0.001 0.01 0.05 5.5",
      "0.001 0.01",
      "\xef\xbc\x95 2 3 4",
  };
  // These end before the first real, after 0, 0, 1, 3 and 4 words.
  std::vector<std::string> lines = {"", "   ", "name", "name left right", " name\tleft  right R1R2"};
  for (const std::string& tail : tails) lines.push_back("name left right R1R2 " + tail);
  for (const std::string& line : lines) {
    const EntryFields expected = byCLibrary(line);
    const EntryFields actual = byScanner(line);
    ASSERT_EQ(actual.read, expected.read) << line;
    for (int i = 0; i < expected.read && i < 4; ++i) EXPECT_EQ(actual.words[i], expected.words[i]) << line;
    for (int i = 4; i < expected.read && i < 7; ++i) {
      EXPECT_TRUE(sameBits(actual.reals[i - 4], expected.reals[i - 4]))
          << line << ": field " << i << " " << actual.reals[i - 4] << " instead of " << expected.reals[i - 4];
    }
    if (expected.read == 8) {
      EXPECT_EQ(actual.integer, expected.integer) << line;
    }
  }
}

TEST(FieldScanner, LeavesTheTargetsOfUnreadFieldsUnchanged) {
  FieldScanner scanner("name 0.5 word 3");
  std::string name;
  double first = -1.0;
  double second = -1.0;
  std::int64_t count = -1;
  EXPECT_TRUE(scanner.word(name));
  EXPECT_TRUE(scanner.real(first));
  // The scanner stands at "word", which is no number, so the read fails and second keeps its -1.
  EXPECT_FALSE(scanner.real(second));
  EXPECT_FALSE(scanner.integer(count));  // "3" is never reached: the scanner has stopped
  EXPECT_EQ(name, "name");
  EXPECT_EQ(first, 0.5);
  EXPECT_EQ(second, -1.0);
  EXPECT_EQ(count, -1);
}

TEST(FieldScanner, EndsTheTextAtItsFirstNul) {
  // The length 7 takes in the NUL and the three letters after it. A view made from the literal
  // alone would already end at the NUL.
  FieldScanner scanner(std::string_view("one\0two", 7));
  std::string word;
  EXPECT_TRUE(scanner.word(word));
  EXPECT_EQ(word, "one");
  EXPECT_FALSE(scanner.word(word));
}

}  // namespace
}  // namespace tavlo
