/*
 * Checks the binary property list writer against libplist, which serves as the reference for the
 * exact bytes. A table of cases builds small and large lists; for each one the writer's output
 * must equal libplist's output for the same tree, and the program's own reader must then give back
 * the same values. A last test does the byte comparison for a keyed archive made by the archiver.
 * The helpers turn the program's indexed node table into libplist's tree, serialize that tree, and
 * compare two tables by value.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/BinaryPlistReader.h"
#include "platform/KeyedArchivePlist.h"
#include "platform/KeyedArchiver.h"

namespace tavlo::platform {
namespace {

// libplist's node type is a plain void pointer, hence the handle over void. Freeing the root frees
// the nodes below it, so only the root may be held this way.
struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

// The list as libplist's tree: documents were written with libplist's binary writer, whose bytes
// the program's writer keeps. A member shared in the table becomes a node at each place.
plist_t libplistTree(const PropertyList& plist, PlistIndex index) {
  const PlistNode& node = plist.node(index);
  switch (node.kind) {
    case PlistKind::boolean: return plist_new_bool(node.boolean ? 1 : 0);
    // The integer goes over as its 64-bit pattern: -1 is passed as 18446744073709551615.
    case PlistKind::integer: return plist_new_uint(static_cast<std::uint64_t>(node.integer));
    case PlistKind::real: return plist_new_real(node.real);
    case PlistKind::uid: return plist_new_uid(node.uid);
    case PlistKind::date: {
      // Rounding down, not towards zero, keeps the microseconds from going negative: -86400.25
      // becomes -86401 seconds and 750000 microseconds, and 1.5 becomes 1 and 500000.
      double seconds = std::floor(node.real);
      return plist_new_date(static_cast<std::int32_t>(seconds),
                            static_cast<std::int32_t>(std::round((node.real - seconds) * 1e6)));
    }
    // Data is passed with its length, so a NUL inside it survives; the string below goes as a C
    // string, which needs a terminated copy and would end at the first NUL.
    case PlistKind::data: return plist_new_data(plist.text(index).data(), plist.text(index).size());
    case PlistKind::string: return plist_new_string(std::string(plist.text(index)).c_str());
    case PlistKind::array: {
      plist_t array = plist_new_array();
      // The array takes ownership of the node added to it, and a node has one parent. The
      // recursion therefore makes a new node at each use, and a list that contained itself would
      // never end.
      for (PlistIndex element : plist.elements(index)) plist_array_append_item(array, libplistTree(plist, element));
      return array;
    }
    case PlistKind::dictionary: {
      plist_t dictionary = plist_new_dict();
      // Keys and values are parallel: the key at position i belongs to the value at position i.
      for (std::size_t i = 0; i < plist.keys(index).size(); ++i) {
        plist_dict_set_item(dictionary, std::string(plist.text(plist.keys(index)[i])).c_str(),
                            libplistTree(plist, plist.values(index)[i]));
      }
      return dictionary;
    }
  }
  return nullptr;
}

std::vector<std::uint8_t> libplistBytes(const PropertyList& plist) {
  PlistHandle tree(libplistTree(plist, plist.root()));
  char* buffer = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(static_cast<plist_t>(tree.get()), &buffer, &length);
  // The buffer belongs to libplist, so it is copied before it is given back through the library's
  // own release function.
  std::vector<std::uint8_t> bytes(buffer, buffer + length);
  plist_to_bin_free(buffer);
  return bytes;
}

// Whether two values are the same, reals and dates bit for bit.
bool sameValue(const PropertyList& a, PlistIndex ia, const PropertyList& b, PlistIndex ib) {
  const PlistNode& x = a.node(ia);
  const PlistNode& y = b.node(ib);
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case PlistKind::boolean: return x.boolean == y.boolean;
    case PlistKind::integer: return x.integer == y.integer;
    case PlistKind::uid: return x.uid == y.uid;
    case PlistKind::real:
    // Comparing with == would be wrong both ways here: a NaN would differ from itself, and 0.0
    // would equal -0.0.
    case PlistKind::date: return std::memcmp(&x.real, &y.real, sizeof x.real) == 0;
    case PlistKind::string:
    case PlistKind::data: return a.text(ia) == b.text(ib);
    case PlistKind::array:
    case PlistKind::dictionary: {
      // Members are compared by position, so the same members in another order count as different.
      // The indices themselves are not compared, since a list that was read back may number or
      // share its nodes differently.
      if (a.elements(ia).size() != b.elements(ib).size()) return false;
      for (std::size_t i = 0; i < a.elements(ia).size(); ++i) {
        if (!sameValue(a, a.elements(ia)[i], b, b.elements(ib)[i])) return false;
      }
      for (std::size_t i = 0; i < a.values(ia).size(); ++i) {
        if (!sameValue(a, a.values(ia)[i], b, b.values(ib)[i])) return false;
      }
      return true;
    }
  }
  return false;
}

// The name labels failures in the test output. The build function receives an empty list and must
// set its root, from which both writing and comparing start.
struct Case {
  const char* name;
  std::function<void(PropertyList&)> build;  // adds the values and sets the root
};

// Taking a vector lets a case write its members as a braced list. They are added first, in the
// order written, because the array needs their indices.
PlistIndex array(PropertyList& plist, std::vector<PlistIndex> elements) { return plist.addArray(elements); }

const Case kCases[] = {
    {"ASCII strings, short and of 15 and 300 characters, equal ones stored once",
     [](PropertyList& p) {
       // The format keeps counts up to 14 in the low four bits of an object's marker byte. 15 is
       // the first length that needs a separate integer for the count, and 300 is one whose count
       // no longer fits in one byte.
       p.setRoot(array(p, {p.addString(""), p.addString("plain"), p.addString(std::string(15, 'a')),
                           p.addString(std::string(300, 'b')), p.addString("plain")}));
     }},
    {"non-ASCII strings: Latin, a dash, an emoji beyond 16 bits, 20 accented letters",
     [](PropertyList& p) {
       // Non-ASCII text is stored as UTF-16 and counted in its units: the emoji takes two, so that
       // string counts 4, and the 20 accented letters count 20 although they are 40 bytes in
       // UTF-8.
       p.setRoot(array(p, {p.addString("Läufe ß"), p.addString("a – b"), p.addString("😀 x"),
                           p.addString("éééééééééééééééééééé"),
                           p.addString("Läufe ß")}));
     }},
    {"integers of every width, negative ones and equal ones",
     [](PropertyList& p) {
       std::vector<PlistIndex> elements;
       // The pairs 255 and 256, 65535 and 65536, 4294967295 and 4294967296 lie on both sides of
       // the steps from one to two, two to four and four to eight bytes.
       for (std::int64_t value : std::vector<std::int64_t>{0, 1, 255, 256, 65535, 65536, 4294967295, 4294967296,
                                                           std::numeric_limits<std::int64_t>::max(), -1, -3,
                                                           std::numeric_limits<std::int64_t>::min(), 255})
         elements.push_back(p.addInteger(value));
       p.setRoot(array(p, elements));
     }},
    {"reals held by a float and not, zero and minus zero, infinity, NaN twice",
     [](PropertyList& p) {
       std::vector<PlistIndex> elements;
       // 0.5 and -2.5 survive a conversion to float unchanged, while 0.1 would lose digits and
       // 1e300 would overflow. The repeated 0.5 and NaN test how equal reals are stored.
       for (double value : {0.5, -2.5, 0.1, 1e300, 1e-40, 0.0, -0.0, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), 0.5})
         elements.push_back(p.addReal(value));
       p.setRoot(array(p, elements));
     }},
    {"booleans, dates, data, and UIDs of one, two and four bytes",
     [](PropertyList& p) {
       // The UID 300 and the integer 300 hold the same number but are different kinds, so they
       // must not be merged into one object.
       p.setRoot(array(p, {p.addBoolean(true), p.addBoolean(false), p.addBoolean(true), p.addDate(0),
                           p.addDate(1.5), p.addDate(-86400.25), p.addData(std::string("a\0b", 3)),
                           p.addData(std::string(20, 'z')), p.addUid(0), p.addUid(255), p.addUid(300),
                           p.addUid(70000), p.addUid(UINT32_MAX), p.addUid(300), p.addInteger(300)}));
     }},
    {"dictionaries: keys stored apart from equal strings, keys shared between dictionaries, nesting",
     [](PropertyList& p) {
       // "k" is both a key and, in the first dictionary, a value. Both dictionaries use the same
       // key array, and the first is also a value of the second.
       PlistIndex k[] = {p.addString("k"), p.addString("list")};
       PlistIndex inner[] = {p.addString("k"), p.addArray({})};
       PlistIndex first = p.addDictionary(k, inner);
       PlistIndex secondValues[] = {p.addInteger(1), first};
       PlistIndex second = p.addDictionary(k, secondValues);
       PlistIndex empty = p.addDictionary({}, {});
       p.setRoot(array(p, {first, second, empty}));
     }},
    {"a member shared by containers is written at each place",
     [](PropertyList& p) {
       // Sharing multiplies in the output: each level holds the leaf twice, and the root holds the
       // level twice and the leaf once more, so the leaf is written at 2 x 2 + 1 = 5 places.
       PlistIndex leaf = array(p, {p.addString("leaf"), p.addInteger(7)});
       PlistIndex level = array(p, {leaf, leaf});
       p.setRoot(array(p, {level, level, leaf}));
     }},
    {"300 distinct values: two-byte references",
     [](PropertyList& p) {
       std::vector<PlistIndex> elements;
       // With the root array this makes 301 objects, while a one-byte reference can number only
       // 256.
       for (int i = 0; i < 300; ++i) elements.push_back(p.addInteger(i));
       p.setRoot(array(p, elements));
     }},
    {"70,000 distinct values and 400 KB: three-byte references and offsets, a count of four bytes",
     [](PropertyList& p) {
       std::vector<PlistIndex> elements;
       // The texts must differ, since equal strings are stored once. With the array there are
       // 70,001 objects, more than the 65,536 that two-byte references can number.
       for (int i = 0; i < 70'000; ++i) elements.push_back(p.addString("entry " + std::to_string(i)));
       p.setRoot(array(p, elements));
     }},
    {"a text of 70,000 bytes: four-byte offsets of the objects after it",
     [](PropertyList& p) {
       // The texts use different letters so that they are not stored as one. What comes after the
       // first lies beyond 65,535, the last offset two bytes can hold.
       p.setRoot(array(p, {p.addString(std::string(70'000, 'x')), p.addString(std::string(70'000, 'y')),
                           p.addInteger(1)}));
     }},
};

TEST(BinaryPlistWriter, WritesWhatTheReaderReadsBackInTheBytesOfTheEarlierWriter) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PropertyList plist;
    c.build(plist);
    std::vector<std::uint8_t> bytes;
    std::string message;
    ASSERT_TRUE(writeBinaryPropertyList(plist, bytes, message)) << message;
    // Equal bytes alone would not show that the program's reader understands them, so the same
    // bytes are also read back and compared by value below.
    EXPECT_EQ(bytes, libplistBytes(plist));

    PropertyList read;
    ASSERT_TRUE(readBinaryPropertyList(bytes, read, message)) << message;
    EXPECT_TRUE(sameValue(plist, plist.root(), read, read.root()));
  }
}

// A keyed archive as the documents hold it: objects of classes, texts and numbers stored once,
// an object shared by two lists, a dictionary of plain values.
TEST(BinaryPlistWriter, WritesAKeyedArchiveInTheBytesOfTheEarlierWriter) {
  KeyedArchiver archiver;
  // Only the address of this variable is used, as the identity of the encoded object. The lambda
  // passes the same address from both lists, which is what makes it one shared object.
  const int shared = 0;
  auto encodeShared = [&] {
    return archiver.encodeObject(&shared, "Mutation", [&](ObjectEncoder& encoder) {
      encoder.encodeString("name", "GeneA_mut1");
      encoder.encodeDouble("referenceFrequencyOfTheMutantReads", 0.001);
      // 4,000,000,000 is above 2,147,483,647, so a signed 32-bit path anywhere in between would
      // change it.
      encoder.encodeInt64("match", 4'000'000'000LL);
      encoder.encodeBool("seqContainsWildCard", true);
    });
  };
  ArchiveUid root = archiver.encodeDictionary([&](KeyedArchiver::DictionaryEntries& entries) {
    // The inner lists are encoded while the dictionary is still being filled, so the archiver has
    // to cope with nested calls; their UIDs then become the dictionary's values.
    ArchiveUid list = archiver.encodeArray([&](KeyedArchiver::ArrayElements& elements) {
      elements.push_back(encodeShared());
      elements.push_back(archiver.encodeString("Läufe"));
    });
    ArchiveUid again = archiver.encodeArray([&](KeyedArchiver::ArrayElements& elements) {
      elements.push_back(encodeShared());
      elements.push_back(archiver.encodeInteger(-7));
    });
    entries.emplace_back(archiver.encodeString("first"), list);
    entries.emplace_back(archiver.encodeString("second"), again);
  });
  std::vector<std::uint8_t> bytes;
  std::string message;
  ASSERT_TRUE(archiver.archivedData(root, bytes, message)) << message;
  // The same root is given to both calls, so libplist serializes the very list whose bytes the
  // archiver has just produced.
  EXPECT_EQ(bytes, libplistBytes(archiver.archivedPropertyList(root)));
}

}  // namespace
}  // namespace tavlo::platform
