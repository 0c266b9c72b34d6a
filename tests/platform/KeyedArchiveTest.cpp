/*
 * Writes small object graphs with KeyedArchiver, reads them back with KeyedUnarchiver, and also
 * reads archives stored on disk. The helpers come in pairs that agree on class name and field
 * keys: an encoder returns a uid, and a decoder turns a uid into a shared object, recursing for
 * nested ones. Reading follows a fixed order: open the archive, ask for a top object's uid, then
 * decode from that uid. Sharing, cycles and malformed input are checked through pointer equality
 * and the unarchiver's error text. Tests on stored archives begin with a macro that skips them
 * when the real data is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/RealData.h"
#include "platform/KeyedArchivePlist.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "support/TempDir.h"

namespace tavlo::platform {
namespace {

namespace fs = std::filesystem;

const fs::path kArchives = fs::path(TAVLO_REALDATA_DIR) / "keyedarchive";

// Has a field for each scalar the encoder is asked to write, plus a link to another Thing, so that
// one type can form shared and cyclic graphs.
struct Thing {
  std::string label;
  std::int64_t count = 0;
  double rate = 0;
  bool flag = false;
  std::shared_ptr<Thing> other;
};

// The object's address is its identity for the archiver: passing the same Thing again must give
// the uid it already has. This also ends the recursion on a cycle, where the inner call meets an
// object whose callback is still running. Things must therefore stay alive, at fixed addresses,
// until the encoding is done.
void encodeThing(KeyedArchiver& archiver, const Thing& thing, ArchiveUid& uid) {
  uid = archiver.encodeObject(&thing, "Thing", [&](ObjectEncoder& encoder) {
    encoder.encodeString("label", thing.label);
    encoder.encodeInt64("count", thing.count);
    encoder.encodeDouble("rate", thing.rate);
    encoder.encodeBool("flag", thing.flag);
    // A null link writes no "other" key at all; decodeThing has to accept its absence.
    if (thing.other) {
      ArchiveUid other = 0;
      encodeThing(archiver, *thing.other, other);
      encoder.encodeObject("other", other);
    }
  });
}

// Keys and the class name must match those in encodeThing. The && chain stops at the first field
// that fails, and that failure travels up through each enclosing decodeThing call. The nested
// object is decoded inside the outer one's callback, which is how a cycle comes back to an object
// not yet complete.
bool decodeThing(KeyedUnarchiver& unarchiver, ArchiveUid uid, std::shared_ptr<Thing>& thing) {
  return unarchiver.decodeShared(uid, "Thing", thing, KeyedUnarchiver::Expansion::everyReference, [&unarchiver](const ObjectDecoder& decoder, Thing& fresh) {
    // Starting from kNullUid lets a Thing without a link, such as the third one in SharedGraph,
    // finish with a null pointer instead of a failure.
    ArchiveUid other = kNullUid;
    return decoder.decodeString("label", fresh.label) && decoder.decodeInt64("count", fresh.count) &&
           decoder.decodeDouble("rate", fresh.rate) && decoder.decodeBool("flag", fresh.flag) &&
           decoder.decodeObject("other", other) && (other == kNullUid || decodeThing(unarchiver, other, fresh.other));
  });
}

// An array of three Things, the first two the same object, which refers to the third.
struct SharedGraph {
  // The count does not fit in 32 bits, and 0.125 and -1.5 are exact in binary, so the reading test
  // can compare them with plain equality. Both labels are equal on purpose, to show that equal
  // strings are stored once.
  std::shared_ptr<Thing> first = std::make_shared<Thing>(Thing{"Läufe", 5'000'000'000LL, 0.125, true, nullptr});
  std::shared_ptr<Thing> third = std::make_shared<Thing>(Thing{"Läufe", -3, -1.5, false, nullptr});

  PropertyList archive() {
    first->other = third;
    KeyedArchiver archiver;
    ArchiveUid root = archiver.encodeArray([&](KeyedArchiver::ArrayElements& elements) {
      // The third Thing is met first as the link of the first one, and again as an array element,
      // so its second encoding must also yield the known uid.
      for (const Thing* thing : {first.get(), first.get(), third.get()}) {
        ArchiveUid uid = 0;
        encodeThing(archiver, *thing, uid);
        elements.push_back(uid);
      }
    });
    return archiver.archivedPropertyList(root);
  }
};

TEST(KeyedArchiver, WritesEachObjectAndClassOnceUnderTheFoundationFrame) {
  SharedGraph graph;
  PropertyList plist = graph.archive();
  PlistIndex root = plist.root();
  EXPECT_EQ(plist.text(*plist.find(root, "$archiver")), "NSKeyedArchiver");
  EXPECT_EQ(plist.node(*plist.find(root, "$version")).integer, 100000);
  // Index 0 holds "$null", so the array gets uid 1. It takes that number before its elements are
  // encoded, though its contents are known after them.
  EXPECT_EQ(plist.node(*plist.find(*plist.find(root, "$top"), "root")).uid, 1u);
  std::span<const PlistIndex> objects = plist.elements(*plist.find(root, "$objects"));
  EXPECT_EQ(plist.text(objects[0]), "$null");

  std::map<std::string, std::vector<std::string>> classes;
  int strings = 0;
  // Skipping index 0 matters for the string count: "$null" is a string as well and would make it
  // 2.
  for (PlistIndex object : objects.subspan(1)) {
    if (plist.kind(object) == PlistKind::string) ++strings;
    if (plist.kind(object) != PlistKind::dictionary) continue;
    if (auto name = plist.find(object, "$classname")) {
      std::vector<std::string>& chain = classes[std::string(plist.text(*name))];
      // A chain already filled means that a second description of the same class was found. The
      // chains run from the class itself up to NSObject.
      EXPECT_TRUE(chain.empty()) << "class described twice: " << plist.text(*name);
      for (PlistIndex each : plist.elements(*plist.find(object, "$classes"))) chain.emplace_back(plist.text(each));
    }
  }
  EXPECT_EQ(classes["Thing"], (std::vector<std::string>{"Thing", "NSObject"}));
  EXPECT_EQ(classes["NSMutableArray"], (std::vector<std::string>{"NSMutableArray", "NSArray", "NSObject"}));
  EXPECT_EQ(strings, 1) << "the equal labels are one string object";

  PlistIndex array = objects[1];
  std::span<const PlistIndex> elements = plist.elements(*plist.find(array, "NS.objects"));
  ASSERT_EQ(elements.size(), 3u);
  // References are compared by uid, not content: a copy of the first Thing would look the same but
  // have another number.
  EXPECT_EQ(plist.node(elements[0]).uid, plist.node(elements[1]).uid);
  EXPECT_NE(plist.node(elements[0]).uid, plist.node(elements[2]).uid);
}

TEST(KeyedUnarchiver, ReadsTheGraphBackWithItsSharing) {
  SharedGraph graph;
  KeyedUnarchiver unarchiver;
  ASSERT_TRUE(unarchiver.open(graph.archive())) << unarchiver.error();
  ArchiveUid root = 0;
  std::vector<std::shared_ptr<Thing>> things;
  ASSERT_TRUE(unarchiver.topObject("root", root));
  ASSERT_TRUE(unarchiver.decodeArray(root, [&](ArchiveUid element) {
    // The slot is added first so that decodeThing can fill it in place. Nested Things go into
    // their parent's link and not into this vector, so the reference from back() stays valid
    // during the call.
    things.emplace_back();
    return decodeThing(unarchiver, element, things.back());
  })) << unarchiver.error();
  ASSERT_EQ(things.size(), 3u);
  // Comparing shared_ptr values compares addresses, so equal copies would fail here. The third
  // Thing is reached through the first one's link before its own turn in the array, and both ways
  // must lead to one object.
  EXPECT_EQ(things[0], things[1]);
  EXPECT_EQ(things[0]->other, things[2]);
  EXPECT_EQ(things[0]->label, "Läufe");
  EXPECT_EQ(things[0]->count, 5'000'000'000LL);
  EXPECT_EQ(things[0]->rate, 0.125);
  EXPECT_TRUE(things[0]->flag);
  EXPECT_EQ(things[2]->count, -3);
  EXPECT_EQ(things[2]->rate, -1.5);
  EXPECT_FALSE(things[2]->flag);
}

TEST(KeyedUnarchiver, RefusesAnObjectThatContainsItself) {
  auto loop = std::make_shared<Thing>();
  loop->other = loop;
  KeyedArchiver archiver;
  ArchiveUid root = 0;
  encodeThing(archiver, *loop, root);
  // The Thing owns itself through its link, so without this reset its reference count would never
  // reach zero. It comes after encoding, when the archive already holds the cycle.
  loop->other.reset();
  KeyedUnarchiver unarchiver;
  ASSERT_TRUE(unarchiver.open(archiver.archivedPropertyList(root)));
  std::shared_ptr<Thing> thing;
  // An object inside itself is refused, not handed out half filled, and the error has to give the
  // cycle as the reason.
  EXPECT_FALSE(decodeThing(unarchiver, root, thing));
  EXPECT_NE(unarchiver.error().find("contains itself through a cycle"), std::string::npos) << unarchiver.error();
}

bool openArchive(const fs::path& path, KeyedUnarchiver& unarchiver) {
  std::string bytes = test::readFile(path);
  // The span views a local string and is valid only until this function returns, so decoding after
  // the opening must not depend on these bytes.
  return unarchiver.open(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

struct Foo {
  std::string title;
  std::int64_t count = 0;
  bool active = false;
  std::shared_ptr<Foo> recursive;
};

// Works like decodeThing, for archives whose class is named "crap.Foo". A null "recursive"
// reference ends the chain; one leading back to a Foo still being decoded makes the whole call
// fail.
bool decodeFoo(KeyedUnarchiver& unarchiver, ArchiveUid uid, std::shared_ptr<Foo>& foo) {
  return unarchiver.decodeShared(uid, "crap.Foo", foo, KeyedUnarchiver::Expansion::everyReference, [&unarchiver](const ObjectDecoder& decoder, Foo& fresh) {
    ArchiveUid next = kNullUid;
    return decoder.decodeString("title", fresh.title) && decoder.decodeInt64("count", fresh.count) &&
           decoder.decodeBool("active", fresh.active) && decoder.decodeObject("recursive", next) &&
           (next == kNullUid || decodeFoo(unarchiver, next, fresh.recursive));
  });
}

std::vector<std::string> stringArray(KeyedUnarchiver& unarchiver, ArchiveUid uid) {
  std::vector<std::string> texts;
  // ASSERT macros need a void function, so a failure is recorded here and the strings read so far
  // are returned for the caller to compare.
  EXPECT_TRUE(unarchiver.decodeArray(uid, [&](ArchiveUid element) {
    texts.emplace_back();
    return unarchiver.decodeString(element, texts.back());
  })) << unarchiver.error();
  return texts;
}

TEST(KeyedUnarchiver, ReadsWhatFoundationWrites) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  struct Case {
    const char* file;
    const char* top;
    std::function<void(KeyedUnarchiver&, ArchiveUid)> check;
  };
  // Shared by the binary and the XML form of the same dictionary, which must decode alike.
  auto dictCheck = [](KeyedUnarchiver& unarchiver, ArchiveUid root) {
    std::vector<std::string> keys;
    std::string text;
    std::int64_t number = 0;
    ASSERT_TRUE(unarchiver.decodeDictionary(root, [&](const std::string& key, ArchiveUid value) {
      keys.push_back(key);
      if (key == "int") return unarchiver.decodeInteger(value, number);
      if (key == "string") return unarchiver.decodeString(value, text);
      // A key other than "int" and "string" must hold an array; its elements are accepted without
      // being read.
      return unarchiver.decodeArray(value, [](ArchiveUid) { return true; });
    })) << unarchiver.error();
    EXPECT_EQ(keys, (std::vector<std::string>{"int", "string", "array"}));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(text, "string");
  };
  // Each row names a file, the key of its top object and the check to run on it. The key differs
  // by origin: "$0" in the swift-dp files, "root" in the others.
  const Case cases[] = {
      {"swift-dp/dict.bin", "$0", dictCheck},
      {"swift-dp/dict.xml", "$0", dictCheck},
      {"scf/NSKeyedUnarchiver-ArrayTest.plist", "root",
       [](KeyedUnarchiver& unarchiver, ArchiveUid root) {
         EXPECT_EQ(stringArray(unarchiver, root), (std::vector<std::string>{"baa", "baa", "black", "sheep"}));
       }},
      {"misc/node-bplist-parser-uid.bplist", "root",
       [](KeyedUnarchiver& unarchiver, ArchiveUid root) {
         std::string entries;
         ASSERT_TRUE(unarchiver.decodeDictionary(root, [&](const std::string& key, ArchiveUid value) {
           std::string text;
           entries += key + "=";
           // The comma expression appends the text and yields true, but is reached only after a
           // successful decode. The expected order, key1, key3, key2, is therefore the order of
           // the entries in the archive, not a sorted one.
           return unarchiver.decodeString(value, text) && (entries += text + ";", true);
         }));
         EXPECT_EQ(entries, "key1=obj1;key3=obj3;key2=obj2;");
       }},
      {"misc/gnustep-eszett1.plist", "root",
       [](KeyedUnarchiver& unarchiver, ArchiveUid root) {
         std::string text;
         ASSERT_TRUE(unarchiver.decodeString(root, text)) << unarchiver.error();
         EXPECT_EQ(text, "ß");
       }},
      {"scf/macOS-10.14/NSMutableAttributedString.archive", "root",
       [](KeyedUnarchiver& unarchiver, ArchiveUid root) {
         struct Attributed {
           std::string text;
           std::vector<std::int64_t> sizes;
         };
         std::shared_ptr<Attributed> attributed;
         ASSERT_TRUE(unarchiver.decodeShared(
             root, "NSMutableAttributedString", attributed, KeyedUnarchiver::Expansion::everyReference,
             [&](const ObjectDecoder& decoder, Attributed& fresh) {
               ArchiveUid attributes = kNullUid;
               return decoder.decodeString("NSString", fresh.text) &&
                      decoder.decodeObject("NSAttributes", attributes) &&
                      unarchiver.decodeArray(attributes, [&](ArchiveUid each) {
                        return unarchiver.decodeDictionary(each, [&](const std::string& key, ArchiveUid value) {
                          std::int64_t size = 0;
                          // Keys other than "Size" are passed over with true, since returning
                          // false would end the reading as a failure. Sizes are collected per
                          // dictionary, so 456 appears twice.
                          return key != "Size" ||
                                 (unarchiver.decodeInteger(value, size) && (fresh.sizes.push_back(size), true));
                        });
                      });
             }))
             << unarchiver.error();
         EXPECT_EQ(attributed->text, "0123456789");  // an NSMutableString with its text inside
         EXPECT_EQ(attributed->sizes, (std::vector<std::int64_t>{123, 456, 456}));
       }},
      {"bpylist2/simple_archive.plist", "root",
       [](KeyedUnarchiver& unarchiver, ArchiveUid root) {
         std::shared_ptr<Foo> foo;
         ASSERT_TRUE(decodeFoo(unarchiver, root, foo)) << unarchiver.error();
         EXPECT_EQ(foo->title, "yo");
         EXPECT_EQ(foo->count, 42);
         EXPECT_TRUE(foo->active);
       }},
      {"bpylist2/recursive_archive.plist", "root",
       [](KeyedUnarchiver& unarchiver, ArchiveUid root) {
         std::shared_ptr<Foo> foo;
         ASSERT_TRUE(decodeFoo(unarchiver, root, foo)) << unarchiver.error();
         // Must be an ASSERT, because the next line dereferences the link.
         ASSERT_NE(foo->recursive, nullptr);
         EXPECT_EQ(foo->title + "/" + foo->recursive->title, "hello/yo");
         EXPECT_EQ(foo->recursive->recursive, nullptr);
       }},
      {"bpylist2/circular_archive.plist", "root",
       [](KeyedUnarchiver& unarchiver, ArchiveUid root) {
         std::shared_ptr<Foo> foo;
         EXPECT_FALSE(decodeFoo(unarchiver, root, foo));
         EXPECT_NE(unarchiver.error().find("object 1 (class crap.Foo) contains itself"), std::string::npos)
             << unarchiver.error();
       }},
  };
  // A new unarchiver for each file keeps objects and errors of one archive out of the next. A
  // fatal failure inside a check leaves just that check, while one in this loop body ends the
  // test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    KeyedUnarchiver unarchiver;
    ASSERT_TRUE(openArchive(kArchives / c.file, unarchiver)) << unarchiver.error();
    ArchiveUid root = 0;
    ASSERT_TRUE(unarchiver.topObject(c.top, root)) << unarchiver.error();
    c.check(unarchiver, root);
  }
}

TEST(KeyedUnarchiver, RefusesMalformedArchivesSayingWhatIsWrong) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  // Each file is paired with a fragment of the expected error, so a refusal for the wrong reason
  // fails too. Object numbers are part of it: a reference to object 10 in an archive of 3 objects
  // must be reported with both numbers.
  const std::pair<const char*, const char*> cases[] = {
      {"dp-broken_plist.xml", "XML property list"},
      {"dp-missing_archiver.xml", "\"$archiver\" is not \"NSKeyedArchiver\""},
      {"dp-wrong_archiver.xml", "\"$archiver\" is not \"NSKeyedArchiver\""},
      {"bpylist2-invalid_type_archive.plist", "\"$archiver\" is not \"NSKeyedArchiver\""},
      {"dp-missing_version.xml", "not a keyed archive of version 100000"},
      {"dp-wrong_version.xml", "not a keyed archive of version 100000"},
      {"bpylist2-invalid_version_archive.plist", "not a keyed archive of version 100000"},
      {"dp-missing_objects.xml", "no \"$objects\" array"},
      {"bpylist2-no_objects_archive.plist", "no \"$objects\" array"},
      {"dp-missing_top.xml", "no \"$top\" dictionary"},
      {"bpylist2-no_top_archive.plist", "no \"$top\" dictionary"},
      {"bpylist2-no_root_archive.plist", "has no \"root\" object"},
      {"bpylist2-invalid_uid_archive.plist", "refers to object 10, beyond the 3 stored objects"},
      {"bpylist2-missing_uid_archive.plist", "object 1 (a dictionary) is a dictionary without a \"$class\""},
      {"bpylist2-no_class_meta_archive.plist", "object 1 (a dictionary) has no valid class description"},
      {"bpylist2-no_class_name_archive.plist", "has no valid class description"},
  };
  for (const auto& [file, fragment] : cases) {
    SCOPED_TRACE(file);
    KeyedUnarchiver unarchiver;
    ArchiveUid root = 0;
    ArchivedKind kind{};
    std::string className;
    // The stages run in order and stop at the first refusal, so the error read below belongs to
    // the stage that failed. Some faults may pass the opening and show up when the root is looked
    // up or its kind is asked for.
    EXPECT_FALSE(openArchive(kArchives / "malformed" / file, unarchiver) && unarchiver.topObject("root", root) &&
                 unarchiver.kindOf(root, kind, className));
    EXPECT_NE(unarchiver.error().find(fragment), std::string::npos) << unarchiver.error();
  }
}

// Reads everything reachable through the generic kinds; objects of other classes are only named.
bool walk(KeyedUnarchiver& unarchiver, ArchiveUid uid) {
  ArchivedKind kind{};
  std::string className;
  std::string text;
  std::int64_t number = 0;
  // The kind is asked for first because the decoding call depends on it; a false from any depth
  // ends the whole walk.
  if (!unarchiver.kindOf(uid, kind, className)) return false;
  switch (kind) {
    case ArchivedKind::string: return unarchiver.decodeString(uid, text);
    case ArchivedKind::integer: return unarchiver.decodeInteger(uid, number);
    case ArchivedKind::array:
      return unarchiver.decodeArray(uid, [&](ArchiveUid each) { return walk(unarchiver, each); });
    case ArchivedKind::dictionary:
      return unarchiver.decodeDictionary(uid,
                                         [&](const std::string&, ArchiveUid value) { return walk(unarchiver, value); });
    default: return true;
  }
}

// The malformed ones are read above; here every file only has to be read or refused with a reason.
TEST(KeyedUnarchiver, OpensEveryRealKeyedArchiveAndRefusesTheRestWithAReason) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  int opened = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kArchives)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    SCOPED_TRACE(entry.path().string());
    // Only the name of the directly enclosing folder counts, and it decides below what is expected
    // of the file.
    std::string folder = entry.path().parent_path().filename().string();
    KeyedUnarchiver unarchiver;
    bool open = openArchive(entry.path(), unarchiver);
    EXPECT_FALSE(open && folder == "plain-bplist") << "a plain property list is no keyed archive";
    if (!open) {
      EXPECT_FALSE(unarchiver.error().empty());
      continue;
    }
    // Counted on opening, before the walk, so an archive whose contents are refused later still
    // adds to the total. Malformed files that open are left out.
    if (folder != "malformed") ++opened;
    ArchiveUid root = 0;
    std::string rootKey = folder == "swift-dp" ? "$0" : "root";
    bool walked = unarchiver.topObject(rootKey, root) && walk(unarchiver, root);
    // Either outcome is accepted, but a failed walk without an error text is not.
    EXPECT_TRUE(walked || !unarchiver.error().empty());
  }
  // Pins the total, so that an archive that stops opening is noticed although the loop accepts
  // refusals. Adding or removing data files means changing this number.
  EXPECT_EQ(opened, 49);
}

}  // namespace
}  // namespace tavlo::platform
