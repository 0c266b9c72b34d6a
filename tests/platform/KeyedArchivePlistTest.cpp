/*
 * Checks that property lists survive reading and writing, and that damaged ones are refused with a
 * message that names the cause. Input comes from real files, from a builder, from bytes laid out
 * by hand and from the program's own archiver. Every reader fills a PropertyList, a pool of nodes
 * addressed by index, and render turns such a list into text so that two lists can be compared
 * whatever their node numbers. Refusals are matched by a fragment of the message, so that a list
 * refused for the wrong reason fails the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/RealData.h"
#include "platform/BinaryPlistReader.h"
#include "platform/KeyedArchivePlist.h"
#include "platform/KeyedArchiver.h"
#include "platform/XmlPlistReader.h"
#include "support/BinaryPlistBuilder.h"
#include "support/TempDir.h"

namespace tavlo::platform {
namespace {

using test::BinaryPlistBuilder;

// The result is a view, so the text must outlive it. That is why callers keep the bytes in a named
// variable instead of passing a temporary.
std::span<const std::uint8_t> asBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The list written the way Python's repr() writes what plistlib reads; dictionaries keep their
// stored order unless `sortKeys`.
std::string render(const PropertyList& plist, PlistIndex index, bool sortKeys = false) {
  // Descends into containers by recursion, so a list that shares members is printed in full at
  // every place that refers to them. Texts and data go out without escaping.
  const PlistNode& node = plist.node(index);
  switch (node.kind) {
    case PlistKind::boolean: return node.boolean ? "True" : "False";
    case PlistKind::integer: return std::to_string(node.integer);
    case PlistKind::uid: return "UID(" + std::to_string(node.uid) + ")";
    case PlistKind::real:
    case PlistKind::date: {
      char buffer[64];
      auto end = std::to_chars(buffer, buffer + sizeof buffer, node.real).ptr;
      std::string text(buffer, end);
      // Whole numbers come out of to_chars without a point: -100 becomes -100.0, which tells a
      // real from an integer. The letters e and n leave exponents, inf and nan as they are.
      if (text.find_first_of(".en") == std::string::npos) text += ".0";
      return node.kind == PlistKind::date ? "date(" + text + ")" : text;
    }
    case PlistKind::string: return "'" + std::string(plist.text(index)) + "'";
    case PlistKind::data: return "b'" + std::string(plist.text(index)) + "'";
    case PlistKind::array: {
      std::string out = "[";
      // A length above 1 means that something already follows the bracket, so the comma is left
      // out before the first element.
      for (PlistIndex element : plist.elements(index))
        out += (out.size() > 1 ? ", " : "") + render(plist, element, sortKeys);
      return out + "]";
    }
    case PlistKind::dictionary: {
      std::vector<std::string> entries;
      // Keys and values are parallel lists: the key at position i belongs to the value at position
      // i.
      for (std::size_t i = 0; i < plist.keys(index).size(); ++i) {
        entries.push_back(render(plist, plist.keys(index)[i]) + ": " + render(plist, plist.values(index)[i], sortKeys));
      }
      if (sortKeys) std::sort(entries.begin(), entries.end());
      std::string out = "{";
      for (const std::string& entry : entries) out += (out.size() > 1 ? ", " : "") + entry;
      return out + "}";
    }
  }
  return "?";
}

// Goes through the general reader, which takes both the binary and the XML form. The file's bytes
// are gone on return, so the list has to hold its own copies of the texts that callers render
// later.
bool readFileAsPlist(const std::filesystem::path& path, PropertyList& plist, std::string& message) {
  std::string bytes = test::readFile(path);
  return readPropertyList(asBytes(bytes), plist, message);
}

const std::filesystem::path kArchives = std::filesystem::path(TAVLO_REALDATA_DIR) / "keyedarchive";

TEST(BinaryPlistReader, ReadsRealBinaryPlistsOfEveryKind) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  struct Case {
    const char* file;
    const char* expected;  // as Python's plistlib reads it
  };
  const Case cases[] = {
      {"array_long.plist",
       R"([True, False, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2, -3.14, 'four', 'five', 'six', 'seven', [8], [[9]], 'ten', 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21.22, 23, 24, 25, True])"},
      {"array_short.plist", R"([1, True, 3.14, 'four'])"},
      {"ascii_string_long.plist", R"('a relatively long string with ascii characters in it')"},
      {"data_long.plist", R"(b'a relatively long string that is more than 32 characters long')"},
      {"date_past.plist", R"(date(-100.0))"},
      {"dict_big.plist",
       R"({'w': 23, 'n': 14, 'u': 21, 'v': 22, 'x': 24, 'q': 17, '9': 36, 'b': 2, '8': 35, 'r': 18, 'c': 3, '6': 33, 'e': 5, '7': 34, 'y': 25, 'h': 8, 'j': 10, 'p': 16, 'f': 6, 'o': 15, 'k': 11, 'd': 4, 't': 20, 'z': 26, '2': 29, 'a': 1, 'i': 9, '1': 28, 'm': 13, '3': 30, '4': 31, 's': 19, 'g': 7, 'l': 12, '0': 27, '5': 32})"},
      {"dict_nested.plist", R"({'outer': {'middle': {'inner': 'value'}}})"},
      {"false.plist", R"(False)"},
      {"float32.plist", R"(3.141592)"},
      {"float64.plist", R"(2.71828182845904)"},
      {"int8.plist", R"(42)"},
      {"int16.plist", R"(9001)"},
      {"int32.plist", R"(80000)"},
      {"int64.plist", R"(5000000000)"},
      {"int64_max.plist", R"(9223372036854775807)"},
      {"negative1.plist", R"(-1)"},
      {"negative26.plist", R"(-26)"},
      {"negative_int_max.plist", R"(-9223372036854775807)"},
      {"true.plist", R"(True)"},
      {"utf16_string_long.plist", R"('☃❤✓☀★☂♞☯☢☎❄♫☃❤✓☀★☂♞☯☢☎❄♫☃❤✓☀★☂♞☯☢☎❄♫☃❤✓☀★☂♞☯☢☎❄♫')"},
      {"utf16_string_short.plist", R"('☃')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PropertyList plist;
    std::string message;
    ASSERT_TRUE(readFileAsPlist(kArchives / "plain-bplist" / c.file, plist, message)) << message;
    EXPECT_EQ(render(plist, plist.root()), c.expected);
  }
}

// The values sit at the edges of the stored widths: both ends of 64 bits, 255 as the largest
// one-byte UID, 70000 as one that no longer fits two bytes, and UINT32_MAX. The data has a zero
// byte inside, hence its explicit length.
TEST(BinaryPlistReader, ReadsWhatTheWriterWrites) {
  PropertyList plist;
  std::vector<PlistIndex> elements = {
      plist.addInteger(0),
      plist.addInteger(-1),
      plist.addInteger(INT64_MIN),
      plist.addInteger(INT64_MAX),
      plist.addInteger(1LL << 40),
      plist.addReal(-0.125),
      plist.addBoolean(true),
      plist.addBoolean(false),
      plist.addUid(0),
      plist.addUid(255),
      plist.addUid(70000),
      plist.addUid(UINT32_MAX),
      plist.addString("plain"),
      plist.addString("Läufe ß – 😀"),
      plist.addData(std::string("a\0b", 3)),
  };
  // Members are added before the container that lists them, because a container is built from
  // their indices.
  PlistIndex keys[] = {plist.addString("inner"), plist.addString("empty")};
  PlistIndex values[] = {plist.addArray(elements), plist.addArray({})};
  plist.setRoot(plist.addDictionary(keys, values));

  std::vector<std::uint8_t> bytes;
  std::string message;
  ASSERT_TRUE(writeBinaryPropertyList(plist, bytes, message)) << message;
  PropertyList read;
  ASSERT_TRUE(readBinaryPropertyList(bytes, read, message)) << message;
  // Compares the rendered texts rather than the indices, since the reader may number the nodes in
  // another order.
  EXPECT_EQ(render(read, read.root()), render(plist, plist.root()));
}

TEST(BinaryPlistReader, KeepsMembersSharedInsteadOfExpandingThem) {
  // 24 levels of arrays whose two elements are the level below: 2^24 leaves once expanded.
  BinaryPlistBuilder builder;
  // Each round wraps the level below twice by reference, which adds a single object. The result is
  // 24 arrays and one integer, the 25 nodes expected below; expanding them would take millions.
  BinaryPlistBuilder::Ref level = builder.integer(7);
  for (int i = 0; i < 24; ++i) level = builder.array({level, level});
  PropertyList plist;
  std::string message;
  std::string bytes = builder.build(level);
  ASSERT_TRUE(readBinaryPropertyList(asBytes(bytes), plist, message)) << message;
  EXPECT_EQ(plist.size(), 25u);
  PlistIndex node = plist.root();
  // Equal indices for both elements prove that they are one node and not two equal copies. The
  // walk takes the first element 24 times and must arrive at the integer 7.
  for (int i = 0; i < 24; ++i) {
    ASSERT_EQ(plist.kind(node), PlistKind::array);
    EXPECT_EQ(plist.elements(node)[0], plist.elements(node)[1]);
    node = plist.elements(node)[0];
  }
  EXPECT_EQ(plist.node(node).integer, 7);
}

// Depth counts the arrays, the empty innermost one included: a depth of 3 gives [[[]]]. The loop
// therefore starts at 1, and the result holds exactly depth objects.
std::string nestedArrays(int depth) {
  BinaryPlistBuilder builder;
  BinaryPlistBuilder::Ref level = builder.array({});
  for (int i = 1; i < depth; ++i) level = builder.array({level});
  return builder.build(level);
}

TEST(BinaryPlistReader, AcceptsNestingUpToTheBound) {
  PropertyList plist;
  std::string message;
  std::string bytes = nestedArrays(kMaxPropertyListNesting);
  EXPECT_TRUE(readBinaryPropertyList(asBytes(bytes), plist, message)) << message;
}

// A list laid out by hand: object data, then an offset table and the trailer as given.
std::string handLaidList(const std::string& objects, const std::vector<std::uint64_t>& offsets, int offsetSize,
                         int refSize, std::uint64_t top, std::uint64_t objectCount, std::uint64_t tableOffset) {
  // The header takes 8 bytes, so the first object is at offset 8 and callers count from there. No
  // argument is checked against another, which is what lets the tests lay out contradictory lists.
  std::string out = "bplist00" + objects;
  for (std::uint64_t offset : offsets) {
    // Writes the highest byte first: the offset 300 in two bytes becomes 01 2C. With an offset
    // size of 0 no table is written at all.
    for (int i = offsetSize; i-- > 0;) out.push_back(static_cast<char>((offset >> (8 * i)) & 0xFF));
  }
  // The trailer is 32 bytes: six unused ones, the two sizes, and three numbers of eight bytes each
  // for the object count, the top object and the place of the table.
  out.append(6, '\0');
  out.push_back(static_cast<char>(offsetSize));
  out.push_back(static_cast<char>(refSize));
  for (std::uint64_t value : {objectCount, top, tableOffset}) {
    for (int i = 8; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  return out;
}

// [1, 2]: an array at offset 8 and two integers after it, with the table at 8 + 7.
std::string smallList(int offsetSize = 1, std::uint64_t top = 0, std::uint64_t count = 3, std::uint64_t table = 15,
                      std::vector<std::uint64_t> offsets = {8, 11, 13}) {
  // A2 opens an array of two, followed by the references 1 and 2; 10 01 and 10 02 are the
  // integers. The objects thus start at 8, 11 and 13 and end at 15. With the default arguments the
  // list is valid, so a case that changes one argument has one thing wrong.
  return handLaidList(std::string("\xA2\x01\x02\x10\x01\x10\x02", 7), offsets, offsetSize, 1, top, count, table);
}

TEST(BinaryPlistReader, RefusesDamagedLists) {
  // The integer is a placeholder that provides a reference. It is then replaced by an array
  // listing that same reference, which could not be named before it existed.
  BinaryPlistBuilder selfContaining;
  BinaryPlistBuilder::Ref loop = selfContaining.integer(0);
  selfContaining.setArray(loop, {loop});

  // The array is the sole object of this list, number 0, yet it refers to number 5.
  BinaryPlistBuilder farReference;
  farReference.array({5});

  BinaryPlistBuilder integerKey;
  integerKey.dictionary({{integerKey.integer(1), integerKey.integer(2)}});

  // 100 objects all laid over one array of 40 members.
  std::string overlapped = std::string("\xAF\x10\x28", 3) + std::string(40, '\x01') + "\x10\x07";
  // AF 10 64 opens an array of 100 references, numbered 2 to 101. Object 0 is this array and
  // object 1 the integer 7.
  std::string topArray = std::string("\xAF\x10\x64", 3);
  for (int i = 0; i < 100; ++i) topArray.push_back(static_cast<char>(2 + i));
  // The first part is 3 + 40 + 2 = 45 bytes long, so the top array starts at 8 + 45 = 53 and the
  // integer at 51. The remaining 100 offsets are all 8. Every object is well formed by itself, and
  // the fault shows only when the bytes they claim are taken together: 100 arrays of 43 bytes make
  // 4300, far more than the list holds.
  std::vector<std::uint64_t> overlapOffsets = {8 + overlapped.size(), 8 + overlapped.size() - 2};
  for (int i = 0; i < 100; ++i) overlapOffsets.push_back(8);
  std::string overlapping =
      handLaidList(overlapped + topArray, overlapOffsets, 1, 1, 0, 102, 8 + overlapped.size() + topArray.size());

  struct Case {
    const char* name;
    std::string bytes;
    const char* fragment;
  };
  // Most cases sit close to a limit. With three objects the top object 3 is the first one missing,
  // and the 16-byte integer is 2 to the power of 64, one more than 64 bits can hold. The lengths
  // of 7F FF and so on are the largest signed 64-bit number, so adding them to an offset without a
  // check could overflow.
  const Case cases[] = {
      {"no header", "bplist0", "not a binary property list"},
      {"offset size 0", smallList(0), "offset or reference sizes"},
      {"top object beyond the table", smallList(1, 3), "top object beyond"},
      {"more objects than the table holds", smallList(1, 0, 40), "object count"},
      {"offset table beyond the file", smallList(1, 0, 3, 4000), "offset table outside"},
      {"object offset beyond the data", smallList(1, 0, 3, 15, {8, 11, 200}), "offset of object 2"},
      {"reference beyond the table", farReference.build(0), "refers to object 5 of 1"},
      {"array containing itself", selfContaining.build(loop), "contains itself"},
      {"nesting one beyond the bound", nestedArrays(kMaxPropertyListNesting + 1), "deeper than 512"},
      {"nesting 20000", nestedArrays(20000), "deeper than 512"},
      {"unsupported type", handLaidList("\x70", {8}, 1, 1, 0, 1, 9), "unsupported type 0x70"},
      {"ASCII string with a Latin-1 letter", handLaidList("\x52\x41\xE9", {8}, 1, 1, 0, 1, 11), "marked as ASCII"},
      {"integer beyond 64 bits",
       handLaidList(std::string("\x14\x00\x00\x00\x00\x00\x00\x00\x01", 9) + std::string(8, '\0'), {8}, 1, 1, 0, 1, 25),
       "does not fit 64 bits"},
      {"length beyond the data", handLaidList("\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", {8}, 1, 1, 0, 1, 18),
       "runs past"},
      {"container count beyond the data", handLaidList("\xAF\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", {8}, 1, 1, 0, 1, 18),
       "runs past"},
      {"dictionary with an integer key", integerKey.build(2), "key is not a string"},
      {"objects laid over each other", overlapping, "overlap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropertyList plist;
    std::string message;
    EXPECT_FALSE(readBinaryPropertyList(asBytes(c.bytes), plist, message));
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
  }
}

// A small keyed archive with texts, numbers and a shared object, as the program writes them.
std::vector<std::uint8_t> sampleArchive() {
  KeyedArchiver archiver;
  // Its address is the identity of the encoded object. Passing it twice makes both elements refer
  // to the same object; the value 0 plays no part.
  int identity = 0;
  auto thing = [&](ObjectEncoder& encoder) {
    encoder.encodeString("label", "Läufe");
    encoder.encodeInt64("count", 5'000'000'000LL);
    encoder.encodeDouble("rate", 0.125);
    encoder.encodeBool("flag", true);
  };
  ArchiveUid root = archiver.encodeArray([&](KeyedArchiver::ArrayElements& elements) {
    elements.push_back(archiver.encodeObject(&identity, "Thing", thing));
    elements.push_back(archiver.encodeObject(&identity, "Thing", thing));
    elements.push_back(archiver.encodeString("second"));
  });
  std::vector<std::uint8_t> bytes;
  std::string message;
  // An ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
  // the caller checks that the bytes are not empty.
  EXPECT_TRUE(archiver.archivedData(root, bytes, message)) << message;
  return bytes;
}

TEST(BinaryPlistReader, RefusesEveryTruncationAndSurvivesEveryByteFlip) {
  std::vector<std::uint8_t> bytes = sampleArchive();
  ASSERT_FALSE(bytes.empty());
  // Runs through every proper prefix, from no bytes up to all but the last. The trailer is found
  // from the end, so a cut of any length leaves other bytes in its place.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    PropertyList plist;
    std::string message;
    EXPECT_FALSE(readPropertyList(std::span(bytes.data(), length), plist, message)) << "length " << length;
    EXPECT_FALSE(message.empty());
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // Flips the lowest bit, the highest bit and all eight bits of each byte in turn.
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<std::uint8_t> damaged = bytes;
      damaged[at] ^= flip;
      PropertyList plist;
      std::string message;
      bool read = readPropertyList(damaged, plist, message);
      // A flip inside a text may leave a list that is still readable, so success is allowed. A
      // refusal without a message is not.
      EXPECT_TRUE(read || !message.empty()) << "byte " << at;
    }
  }
}

TEST(XmlPlistShape, SkipsWhatXmlSkipsAndRefusesWhatCouldMislead) {
  struct Case {
    const char* name;
    std::string xml;
    const char* fragment;  // nullptr: the shape passes
  };
  // Every array is closed properly, so the depth of 600 is the one reason to refuse this text.
  std::string deep = "<plist>";
  for (int i = 0; i < 600; ++i) deep += "<array>";
  for (int i = 0; i < 600; ++i) deep += "</array>";
  deep += "</plist>";
  // The first cases hide tags where XML does not treat them as tags: in comments, in CDATA and in
  // quoted attributes. Counting those would report a mismatch in a well-formed text. The later
  // ones each break one rule and expect the message for it.
  const Case cases[] = {
      {"tags inside a comment", "<plist><array><!-- </array><dict> --></array></plist>", nullptr},
      {"tags inside CDATA", "<plist><string><![CDATA[</string><array>]]></string></plist>", nullptr},
      {"quoted '>' in an attribute", "<plist version=\"1>0\"><array a='/>'><true/></array></plist>", nullptr},
      {"prolog and document type", "<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//A//B\" \"x.dtd\"><plist/>",
       nullptr},
      {"600 nested arrays", deep, "deeper than 512"},
      {"an element never closed", "<plist><array><true/></plist>", "does not match"},
      {"an end tag without a start", "<plist></array></plist>", "does not match"},
      {"an unterminated comment", "<plist><!-- </plist>", "comment is never closed"},
      {"an internal subset", "<!DOCTYPE plist [<!ENTITY a \"<array>\">]><plist/>", "internal subset"},
      {"a stray '<'", "<plist><string>a < b</string></plist>", "does not begin a tag"},
      {"a tag never closed", "<plist><array", "never closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    bool passed = checkXmlShape(c.xml, message);
    // A missing fragment marks a text that must pass. The check has to come before find, which
    // must not be given a null pointer.
    if (c.fragment == nullptr) {
      EXPECT_TRUE(passed) << message;
    } else {
      EXPECT_FALSE(passed);
      EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    }
  }
}

TEST(XmlPlistReader, ReadsTheSameValuesAsTheBinaryFormOfFoundationArchives) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  for (const char* name : {"arrays", "dict", "nestedarrays", "onevalue", "primitives"}) {
    SCOPED_TRACE(name);
    PropertyList binary;
    PropertyList xml;
    std::string message;
    ASSERT_TRUE(readFileAsPlist(kArchives / "swift-dp" / (std::string(name) + ".bin"), binary, message)) << message;
    ASSERT_TRUE(readFileAsPlist(kArchives / "swift-dp" / (std::string(name) + ".xml"), xml, message)) << message;
    // Sorted by key on both sides, since the two files need not store their dictionaries in the
    // same order. Arrays keep their order, which is part of the value.
    EXPECT_EQ(render(xml, xml.root(), true), render(binary, binary.root(), true));
  }
}

TEST(XmlPlistReader, RefusesTextThatIsNotUtf8) {
  // E9 is é in Latin-1. In UTF-8 it opens a sequence of three bytes, and the '<' after it cannot
  // continue one.
  std::string xml = "<plist><string>Caf\xE9</string></plist>";
  PropertyList plist;
  std::string message;
  EXPECT_FALSE(readPropertyList(asBytes(xml), plist, message));
  EXPECT_NE(message.find("not UTF-8"), std::string::npos) << message;
}

TEST(PropertyListWriter, RefusesWhatItCannotStore) {
  struct Case {
    const char* name;
    std::function<PlistIndex(PropertyList&)> root;
  };
  // Adding these values succeeds, and the refusal comes when the list is written. The NUL text
  // needs its explicit length of 7, because it would otherwise end after "cut" and be storable.
  const Case cases[] = {
      {"a text holding NUL", [](PropertyList& p) { return p.addString(std::string("cut\0off", 7)); }},
      {"a text in Latin-1", [](PropertyList& p) { return p.addString("Caf\xE9"); }},
      {"a UID beyond 32 bits", [](PropertyList& p) { return p.addUid(1ULL << 40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropertyList plist;
    // Each function adds its value to a fresh list and returns the index, which becomes the root,
    // so the refused value is all the list contains.
    plist.setRoot(c.root(plist));
    std::vector<std::uint8_t> bytes;
    std::string message;
    EXPECT_FALSE(writeBinaryPropertyList(plist, bytes, message));
    EXPECT_FALSE(message.empty());
  }
}

}  // namespace
}  // namespace tavlo::platform
