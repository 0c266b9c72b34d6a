#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/FlatIndex.h"
#include "platform/KeyedArchivePlist.h"

namespace tavlo::platform {

// The number of an object in a keyed archive: its index in "$objects". Object 0 is "$null",
// which stands for the empty reference.
using ArchiveUid = std::uint64_t;
inline constexpr ArchiveUid kNullUid = 0;

class KeyedArchiver;

// The named values of one object while it is being archived.
class ObjectEncoder {
 public:
  KeyedArchiver& archiver() const { return *m_archiver; }
  void encodeObject(std::string_view key, ArchiveUid uid);         // a reference to a stored object
  void encodeString(std::string_view key, std::string_view text);  // a reference to a string object
  void encodeInt64(std::string_view key, std::int64_t value);      // the values below are stored in place
  void encodeBool(std::string_view key, bool value);
  void encodeDouble(std::string_view key, double value);

 private:
  friend class KeyedArchiver;
  ObjectEncoder(KeyedArchiver& archiver, ArchiveUid uid) : m_archiver(&archiver), m_uid(uid) {}

  KeyedArchiver* m_archiver;
  ArchiveUid m_uid;
};

// Writes an object graph in the layout of the platform's keyed archiver: a property list
// {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": UID}, "$objects": [...]}
// whose "$objects" holds "$null" and then every object once; objects refer to each other by
// UID, and each class is described once ({"$classname", "$classes"}). An object takes its
// number before its members are encoded, so the first object encoded is object 1.
class KeyedArchiver {
 public:
  using ArrayElements = std::vector<ArchiveUid>;
  using DictionaryEntries = std::vector<std::pair<ArchiveUid, ArchiveUid>>;  // key, value

  KeyedArchiver();
  // Its tables view texts it holds itself.
  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

  // A string object; each distinct text is stored once.
  ArchiveUid encodeString(std::string_view text);
  // A number object holding an integer; each distinct value is stored once.
  ArchiveUid encodeInteger(std::int64_t value);
  // An NSMutableArray whose elements `encodeElements` encodes and appends.
  ArchiveUid encodeArray(const std::function<void(ArrayElements&)>& encodeElements);
  // An NSMutableDictionary whose entries `encodeEntries` encodes and appends.
  ArchiveUid encodeDictionary(const std::function<void(DictionaryEntries&)>& encodeEntries);
  // An object of the class `className` (described as [className, "NSObject"]), stored once per
  // `identity`: the first call runs `encodeFields`, later calls give the same number.
  ArchiveUid encodeObject(const void* identity, std::string_view className,
                          const std::function<void(ObjectEncoder&)>& encodeFields);

  // The archive with `root` as its root object.
  PropertyList archivedPropertyList(ArchiveUid root) const;
  // The same as a binary property list; false when a text cannot be written (see
  // writeBinaryPropertyList).
  [[nodiscard]] bool archivedData(ArchiveUid root, std::vector<std::uint8_t>& bytes, std::string& message) const;

 private:
  friend class ObjectEncoder;
  struct UidRef {
    ArchiveUid uid;
  };
  using FieldValue =
      std::variant<UidRef, std::int64_t, bool, double, std::string, std::vector<ArchiveUid>, std::vector<std::string>>;
  using KeyNumber = std::uint32_t;  // a field's name, numbered once per archive
  using Fields = std::vector<std::pair<KeyNumber, FieldValue>>;
  struct TextNumber {  // a string object's text: its place in m_textSpans
    std::uint32_t number;
  };
  // A plain string, a plain integer, or a dictionary of named values.
  using StoredObject = std::variant<TextNumber, std::int64_t, Fields>;

  KeyNumber keyNumber(std::string_view name);
  ArchiveUid reserve();
  ArchiveUid classUid(std::string_view className, std::vector<std::string> chain);
  Fields& fieldsOf(ArchiveUid uid) { return std::get<Fields>(m_objects[uid]); }
  std::string_view text(TextNumber text) const {
    const auto& [first, count] = m_textSpans[text.number];
    return std::string_view(m_textBytes).substr(first, count);
  }
  TextNumber storeText(std::string_view text);
  std::uint32_t classNumber(std::string_view className);

  // Looks texts up as string_views, so that finding one stored already copies nothing.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using TextMap = std::unordered_map<std::string, ArchiveUid, TextHash, std::equal_to<>>;

  std::vector<StoredObject> m_objects;
  // The string objects' texts, each once, one after another; an archive has no more than 32 bits
  // of objects, so a FlatIndex holds their numbers.
  std::string m_textBytes;
  std::vector<std::pair<std::size_t, std::size_t>> m_textSpans;  // first, count in m_textBytes
  FlatIndex m_strings;                                           // text number -> string object
  std::unordered_map<std::int64_t, ArchiveUid> m_integers;
  TextMap m_classes;
  TextMap m_keyNumbers;
  std::vector<std::string_view> m_keyNames;  // by number; views of m_keyNumbers' keys, which stay in place
  // The objects stored, by the identity and class they were encoded with.
  struct Identity {
    const void* object;
    std::uint32_t classNumber;  // a class name's number in m_classNumbers
    bool operator==(const Identity&) const = default;
  };
  TextMap m_classNumbers;
  std::vector<Identity> m_identityKeys;
  FlatIndex m_identities;  // number in m_identityKeys -> object
};

}  // namespace tavlo::platform
