/*
 * Collects an object graph as a table of numbered objects and lays it out as a property list at
 * the end. The archiver's encode calls give object numbers, which callers pass on to link objects;
 * texts, integers, classes and identities met before give the number they already have. Containers
 * and identified objects take their number first and then run a callback that may encode further
 * objects, so calls nest. The table may move as it grows, so no reference into m_objects may be
 * kept across such a call.
 */
#include "platform/KeyedArchiver.h"

#include <type_traits>

#include "platform/KeyedArchiveVocabulary.h"

namespace tavlo::platform {

// Appends the field without looking for the key, so fields keep their order and a key encoded
// twice leaves two entries. keyNumber does not touch m_objects, so the reference from fieldsOf
// holds.
void ObjectEncoder::encodeObject(std::string_view key, ArchiveUid uid) {
  m_archiver->fieldsOf(m_uid).emplace_back(m_archiver->keyNumber(key), KeyedArchiver::UidRef{uid});
}

void ObjectEncoder::encodeString(std::string_view key, std::string_view text) {
  // This may grow m_objects; the object's fields are looked up only afterwards, in encodeObject.
  ArchiveUid uid = m_archiver->encodeString(text);
  encodeObject(key, uid);
}

void ObjectEncoder::encodeInt64(std::string_view key, std::int64_t value) {
  m_archiver->fieldsOf(m_uid).emplace_back(m_archiver->keyNumber(key), value);
}

void ObjectEncoder::encodeBool(std::string_view key, bool value) {
  m_archiver->fieldsOf(m_uid).emplace_back(m_archiver->keyNumber(key), value);
}

void ObjectEncoder::encodeDouble(std::string_view key, double value) {
  m_archiver->fieldsOf(m_uid).emplace_back(m_archiver->keyNumber(key), value);
}

KeyedArchiver::KeyedArchiver() {
  // Object 0 is a text of its own, not one a string object of the same text would share.
  m_objects.emplace_back(storeText(archive::kNull));
}

KeyedArchiver::TextNumber KeyedArchiver::storeText(std::string_view text) {
  m_textSpans.emplace_back(m_textBytes.size(), text.size());
  m_textBytes.append(text);
  return TextNumber{static_cast<std::uint32_t>(m_textSpans.size() - 1)};
}

KeyedArchiver::KeyNumber KeyedArchiver::keyNumber(std::string_view name) {
  if (auto found = m_keyNumbers.find(name); found != m_keyNumbers.end()) return found->second;
  // The number is the name's index in m_keyNames, which views the map's own copy because the
  // caller's text may not outlive the call.
  auto stored = m_keyNumbers.emplace(std::string(name), m_keyNames.size()).first;
  m_keyNames.push_back(stored->first);
  return stored->second;
}

// An empty dictionary holds the place until its fields are known. The first call in a new archive
// gives 1, as the constructor has taken 0.
ArchiveUid KeyedArchiver::reserve() {
  m_objects.emplace_back(Fields{});
  return m_objects.size() - 1;
}

ArchiveUid KeyedArchiver::encodeString(std::string_view text) {
  // The number storeText will give this text if it is new, so no other text may be stored in
  // between.
  const auto candidate = static_cast<std::uint32_t>(m_textSpans.size());
  std::uint32_t& uid = m_strings.find(std::hash<std::string_view>{}(text), candidate,
                                      [&](std::uint32_t other) { return this->text(TextNumber{other}) == text; });
  if (uid != FlatIndex::kAbsent) return uid;
  uid = static_cast<std::uint32_t>(m_objects.size());
  m_objects.emplace_back(storeText(text));
  return m_objects.size() - 1;
}

ArchiveUid KeyedArchiver::encodeInteger(std::int64_t value) {
  // The size is the number a new object would get; for a value held already, try_emplace keeps the
  // old number and nothing is added.
  auto [found, inserted] = m_integers.try_emplace(value, m_objects.size());
  if (inserted) m_objects.emplace_back(value);
  return found->second;
}

// Only the first call for a class name uses `chain`; later calls give the object made then,
// whatever chain they pass.
ArchiveUid KeyedArchiver::classUid(std::string_view className, std::vector<std::string> chain) {
  auto found = m_classes.find(className);
  if (found != m_classes.end()) return found->second;
  ArchiveUid uid = reserve();
  m_classes.emplace(std::string(className), uid);
  fieldsOf(uid) = Fields{{keyNumber(archive::kClasses), std::move(chain)},
                         {keyNumber(archive::kClassName), std::string(className)}};
  return uid;
}

// Each call makes a new array, even for equal elements. The class comes after the elements: in a
// new archive an array of two distinct strings is object 1, the strings are 2 and 3, and the class
// is 4.
ArchiveUid KeyedArchiver::encodeArray(const std::function<void(ArrayElements&)>& encodeElements) {
  ArchiveUid uid = reserve();
  ArrayElements elements;
  encodeElements(elements);
  ArchiveUid cls = classUid(archive::kMutableArray, {std::string(archive::kMutableArray), std::string(archive::kArray),
                                                     std::string(archive::kObject)});
  fieldsOf(uid) =
      Fields{{keyNumber(archive::kObjectsKey), std::move(elements)}, {keyNumber(archive::kClass), UidRef{cls}}};
  return uid;
}

ArchiveUid KeyedArchiver::encodeDictionary(const std::function<void(DictionaryEntries&)>& encodeEntries) {
  ArchiveUid uid = reserve();
  DictionaryEntries entries;
  encodeEntries(entries);
  // The two lists run in parallel: the key and the value of an entry stand at the same index.
  // Repeated keys are not merged.
  std::vector<ArchiveUid> keys;
  std::vector<ArchiveUid> values;
  for (const auto& [key, value] : entries) {
    keys.push_back(key);
    values.push_back(value);
  }
  ArchiveUid cls = classUid(
      archive::kMutableDictionary,
      {std::string(archive::kMutableDictionary), std::string(archive::kDictionary), std::string(archive::kObject)});
  fieldsOf(uid) = Fields{{keyNumber(archive::kKeysKey), std::move(keys)},
                         {keyNumber(archive::kObjectsKey), std::move(values)},
                         {keyNumber(archive::kClass), UidRef{cls}}};
  return uid;
}

std::uint32_t KeyedArchiver::classNumber(std::string_view className) {
  if (auto found = m_classNumbers.find(className); found != m_classNumbers.end()) return found->second;
  return m_classNumbers.emplace(std::string(className), m_classNumbers.size()).first->second;
}

// The class belongs to the key because an object and its first member can share an address. While
// the archiver lives, an address must not be reused for another object of the same class, or that
// one would be taken for the first.
ArchiveUid KeyedArchiver::encodeObject(const void* identity, std::string_view className,
                                       const std::function<void(ObjectEncoder&)>& encodeFields) {
  const Identity key{identity, classNumber(className)};
  // Objects lie apart by their alignment: the multiplication spreads their addresses over the low bits.
  std::uint64_t hash = (reinterpret_cast<std::uintptr_t>(identity) ^ key.classNumber) * 0x9E3779B97F4A7C15ULL;
  // The low bits of a product depend only on the low bits of its factors: for one class, two
  // addresses that are multiples of 16 agree in the lowest four bits until the high half is folded
  // in.
  hash ^= hash >> 32;
  const auto candidate = static_cast<std::uint32_t>(m_identityKeys.size());
  std::uint32_t& stored =
      m_identities.find(hash, candidate, [&](std::uint32_t other) { return m_identityKeys[other] == key; });
  if (stored != FlatIndex::kAbsent) return stored;
  m_identityKeys.push_back(key);
  ArchiveUid uid = reserve();
  // Written before the callback runs, so that a member referring back to this object finds its
  // number instead of encoding it again without end. `stored` refers into the index, which nested
  // calls may change, so it is not used after this.
  stored = static_cast<std::uint32_t>(uid);
  ArchiveUid cls = classUid(className, {std::string(className), std::string(archive::kObject)});
  fieldsOf(uid).emplace_back(keyNumber(archive::kClass), UidRef{cls});
  ObjectEncoder encoder(*this, uid);
  encodeFields(encoder);
  return uid;
}

// Leaves the archiver as it is, so it can be called again with another root. `root` must be a
// number this archiver gave; it is not checked.
PropertyList KeyedArchiver::archivedPropertyList(ArchiveUid root) const {
  PropertyList plist;
  std::vector<PlistIndex> keyNodes;  // each key text once, by its number
  for (std::string_view name : m_keyNames) keyNodes.push_back(plist.addString(name));
  auto valueNode = [&](const FieldValue& value) -> PlistIndex {
    return std::visit(
        [&](const auto& v) -> PlistIndex {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, UidRef>) {
            return plist.addUid(v.uid);
          } else if constexpr (std::is_same_v<V, std::int64_t>) {
            return plist.addInteger(v);
          } else if constexpr (std::is_same_v<V, bool>) {
            return plist.addBoolean(v);
          } else if constexpr (std::is_same_v<V, double>) {
            return plist.addReal(v);
          } else if constexpr (std::is_same_v<V, std::string>) {
            return plist.addString(v);
          } else if constexpr (std::is_same_v<V, std::vector<ArchiveUid>>) {
            std::vector<PlistIndex> elements;
            for (ArchiveUid uid : v) elements.push_back(plist.addUid(uid));
            return plist.addArray(elements);
          } else {
            // What remains is a list of names, written in place as strings, while the list of
            // object numbers above becomes references.
            std::vector<PlistIndex> elements;
            for (const std::string& text : v) elements.push_back(plist.addString(text));
            return plist.addArray(elements);
          }
        },
        value);
  };

  std::vector<PlistIndex> objectNodes;
  objectNodes.reserve(m_objects.size());
  // Each object adds exactly one entry, in table order, which makes its number its index in the
  // finished array.
  for (const StoredObject& object : m_objects) {
    if (const auto* number = std::get_if<TextNumber>(&object)) {
      objectNodes.push_back(plist.addString(text(*number)));
    } else if (const auto* integer = std::get_if<std::int64_t>(&object)) {
      objectNodes.push_back(plist.addInteger(*integer));
    } else {
      std::vector<PlistIndex> keys;
      std::vector<PlistIndex> values;
      for (const auto& [name, value] : std::get<Fields>(object)) {
        // `name` is a key number here; all dictionaries with that key share its one string node.
        keys.push_back(keyNodes[name]);
        values.push_back(valueNode(value));
      }
      objectNodes.push_back(plist.addDictionary(keys, values));
    }
  }
  PlistIndex objects = plist.addArray(objectNodes);
  auto key = [&plist](std::string_view text) { return plist.addString(text); };
  PlistIndex rootKey = key(archive::kRootKey);
  PlistIndex rootUid = plist.addUid(root);
  PlistIndex top = plist.addDictionary(std::span(&rootKey, 1), std::span(&rootUid, 1));
  PlistIndex topKeys[] = {key(archive::kVersionKey), key(archive::kArchiverKey), key(archive::kTopKey),
                          key(archive::kObjectsTableKey)};
  PlistIndex topValues[] = {plist.addInteger(archive::kVersion), plist.addString(archive::kArchiverName), top, objects};
  // The outermost dictionary comes last, since everything it refers to must have an index by then.
  plist.setRoot(plist.addDictionary(topKeys, topValues));
  return plist;
}

bool KeyedArchiver::archivedData(ArchiveUid root, std::vector<std::uint8_t>& bytes, std::string& message) const {
  return writeBinaryPropertyList(archivedPropertyList(root), bytes, message);
}

}  // namespace tavlo::platform
