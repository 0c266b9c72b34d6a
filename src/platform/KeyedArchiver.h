#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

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
  // A plain string (kept in m_texts), a plain integer, or a dictionary of named values.
  using StoredObject = std::variant<std::string_view, std::int64_t, Fields>;

  KeyNumber keyNumber(std::string_view name);
  ArchiveUid reserve();
  ArchiveUid classUid(std::string_view className, std::vector<std::string> chain);
  Fields& fieldsOf(ArchiveUid uid) { return std::get<Fields>(m_objects[uid]); }

  // Looks texts up as string_views, so that finding one stored already copies nothing.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using Identity = std::pair<const void*, std::string>;  // an object and its class name
  using IdentityView = std::pair<const void*, std::string_view>;
  struct IdentityHash {
    using is_transparent = void;
    std::size_t operator()(const IdentityView& identity) const {
      return std::hash<const void*>{}(identity.first) ^ std::hash<std::string_view>{}(identity.second);
    }
  };
  struct IdentityEqual {
    using is_transparent = void;
    static IdentityView view(const Identity& identity) { return {identity.first, identity.second}; }
    static IdentityView view(const IdentityView& identity) { return identity; }
    bool operator()(const auto& a, const auto& b) const { return view(a) == view(b); }
  };
  using TextMap = std::unordered_map<std::string, ArchiveUid, TextHash, std::equal_to<>>;

  std::vector<StoredObject> m_objects;
  std::deque<std::string> m_texts;  // the string objects' texts, each once; a deque keeps them in place
  std::unordered_map<std::string_view, ArchiveUid> m_strings;  // views of m_texts
  std::unordered_map<std::int64_t, ArchiveUid> m_integers;
  TextMap m_classes;
  TextMap m_keyNumbers;
  std::vector<std::string_view> m_keyNames;  // by number; views of m_keyNumbers' keys, which stay in place
  std::unordered_map<Identity, ArchiveUid, IdentityHash, IdentityEqual> m_identities;
};

}  // namespace tavlo::platform
