#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/KeyedArchivePlist.h"
#include "platform/KeyedArchiver.h"

namespace tavlo::platform {

// What a stored object is. NSString and NSMutableString objects are strings, NSArray and
// NSMutableArray arrays, NSDictionary and NSMutableDictionary dictionaries; every other class
// is an object.
enum class ArchivedKind { null, string, integer, real, boolean, data, date, array, dictionary, object };

class KeyedUnarchiver;

// The named values of one object being read. Each getter is false, with the unarchiver's error
// set, when the key holds a value of another kind; an absent key gives the empty reference, the
// empty text, 0, false or 0.0.
class ObjectDecoder {
 public:
  KeyedUnarchiver& unarchiver() const { return *m_unarchiver; }
  ArchiveUid uid() const { return m_uid; }
  [[nodiscard]] bool decodeObject(std::string_view key, ArchiveUid& uid) const;  // kNullUid when absent
  [[nodiscard]] bool decodeString(std::string_view key, std::string& text) const;
  [[nodiscard]] bool decodeInt64(std::string_view key, std::int64_t& value) const;
  [[nodiscard]] bool decodeBool(std::string_view key, bool& value) const;
  [[nodiscard]] bool decodeDouble(std::string_view key, double& value) const;

 private:
  friend class KeyedUnarchiver;
  ObjectDecoder(KeyedUnarchiver& unarchiver, ArchiveUid uid, PlistIndex node)
      : m_unarchiver(&unarchiver), m_uid(uid), m_node(node) {}
  // The value under `key`, checked to be of `kind`; false without a value when absent.
  bool value(std::string_view key, PlistKind kind, std::string_view expected, PlistIndex& node, bool& present) const;

  KeyedUnarchiver* m_unarchiver;
  ArchiveUid m_uid;
  PlistIndex m_node;
};

// Reads a keyed archive as the platform's keyed archiver writes it, binary or XML. Made for
// hostile input: every reference is checked against "$objects", every value's kind is checked
// where it is read, an object of a program class is read once however often it is referred to
// (so sharing survives), a reference back to an object still being read is refused as a cycle,
// the nesting of objects is bounded, and so is the archive's expanded size: the objects, text
// bytes and list elements it holds when every reference that a reader walks at each place is
// counted as a copy (see Expansion). Few bytes of shared references thus cannot stand for
// gigabytes of output. The first failure is kept in error().
class KeyedUnarchiver {
 public:
  // Objects within objects, e.g. record, domain, entry.
  static constexpr int kMaxObjectNesting = 64;
  // The expanded size allowed: kDecodedUnitsPerByte for each byte of the archive, at least
  // kMinDecodedUnits, at most kMaxDecodedUnits. The program's own documents come to about one unit
  // per byte (texts are stored once and referred to), so the factor leaves room for other writers.
  static constexpr std::uint64_t kDecodedUnitsPerByte = 16;
  static constexpr std::uint64_t kMinDecodedUnits = std::uint64_t{1} << 20;
  static constexpr std::uint64_t kMaxDecodedUnits = std::uint64_t{512} << 20;

  // How a reader walks a shared object at its second and later references: as a copy at each
  // (a list's element, printed wherever the list is), or as a link to the object read once (a
  // report row's domain, which no report prints).
  enum class Expansion { everyReference, once };

  KeyedUnarchiver() = default;
  // The object table is a view into the property list it holds.
  KeyedUnarchiver(const KeyedUnarchiver&) = delete;
  KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

  // Reads the bytes as a property list and checks the archive's frame: a dictionary with
  // "$archiver" = "NSKeyedArchiver", "$version" = 100000, "$top" a dictionary and "$objects" an
  // array beginning with "$null". The expanded size is bounded by the number of bytes.
  [[nodiscard]] bool open(std::span<const std::uint8_t> bytes);
  // The same for a list held in memory, bounded by kMaxDecodedUnits alone.
  [[nodiscard]] bool open(PropertyList plist);

  // The object under `key` in "$top" ("root" for a single root object).
  [[nodiscard]] bool topObject(std::string_view key, ArchiveUid& uid);
  // What object `uid` is; `className` is its class for a dictionary-shaped object, else empty.
  [[nodiscard]] bool kindOf(ArchiveUid uid, ArchivedKind& kind, std::string& className);

  [[nodiscard]] bool decodeString(ArchiveUid uid, std::string& text);
  [[nodiscard]] bool decodeInteger(ArchiveUid uid, std::int64_t& value);
  // Calls `element` for each element of an array, in order; false as soon as it answers false.
  [[nodiscard]] bool decodeArray(ArchiveUid uid, const std::function<bool(ArchiveUid element)>& element);
  // Calls `entry` for each entry of a dictionary whose keys are strings, in stored order.
  [[nodiscard]] bool decodeDictionary(ArchiveUid uid,
                                      const std::function<bool(const std::string& key, ArchiveUid value)>& entry);

  // The object `uid` of the class `className`, read once: the first call makes a new T and fills
  // it with `decodeFields(ObjectDecoder&, T&)`, later calls give the same object and count its
  // expanded size again when `expansion` is everyReference.
  template <class T, class DecodeFields>
  [[nodiscard]] bool decodeShared(ArchiveUid uid, std::string_view className, std::shared_ptr<T>& object,
                                  Expansion expansion, DecodeFields&& decodeFields);

  const std::string& error() const { return m_error; }
  // Records `message` unless an earlier failure is recorded; always false.
  bool fail(std::string message);
  // "object 7 (a Mutation)" for messages.
  std::string describe(ArchiveUid uid);

 private:
  friend class ObjectDecoder;
  struct Resolved {
    ArchivedKind kind = ArchivedKind::null;
    PlistIndex node = 0;
    std::string_view className;
  };
  struct Decoded {
    std::string className;
    std::shared_ptr<void> object;
    std::uint64_t units = 0;  // its expanded size, members included
  };

  bool resolve(ArchiveUid uid, Resolved& resolved);
  bool classOf(ArchiveUid objectUid, ArchiveUid classUid, std::string_view& className);
  bool expect(ArchiveUid uid, ArchivedKind kind, std::string_view expected, Resolved& resolved);
  // The UIDs of an "NS.keys" or "NS.objects" array.
  bool uidArray(ArchiveUid owner, PlistIndex node, std::string_view key, std::vector<ArchiveUid>& uids);
  bool open(PropertyList plist, std::uint64_t unitBudget, std::string_view budgetReason);
  bool charge(std::uint64_t units);
  // A reference back to an object still being read is a cycle; checked before its kind.
  bool notInProgress(ArchiveUid uid);
  bool enter(ArchiveUid uid);
  void leave(ArchiveUid uid);
  bool beginObject(ArchiveUid uid, std::string_view className, PlistIndex& node);

  PropertyList m_plist;
  std::span<const PlistIndex> m_objects;
  PlistIndex m_top = 0;
  std::unordered_map<ArchiveUid, std::string_view> m_classNames;
  std::unordered_map<ArchiveUid, Decoded> m_decoded;
  std::vector<bool> m_inProgress;
  int m_depth = 0;
  std::uint64_t m_decodedUnits = 0;
  std::uint64_t m_unitBudget = kMaxDecodedUnits;
  std::string m_budgetReason;  // what the budget is, for the refusal
  std::string m_error;
};

template <class T, class DecodeFields>
bool KeyedUnarchiver::decodeShared(ArchiveUid uid, std::string_view className, std::shared_ptr<T>& object,
                                   Expansion expansion, DecodeFields&& decodeFields) {
  if (auto found = m_decoded.find(uid); found != m_decoded.end()) {
    if (found->second.className != className) {
      return fail(describe(uid) + " stands where a " + std::string(className) + " is expected");
    }
    if (expansion == Expansion::everyReference && !charge(found->second.units)) return false;
    object = std::static_pointer_cast<T>(found->second.object);
    return true;
  }
  PlistIndex node = 0;
  if (!beginObject(uid, className, node)) return false;
  const std::uint64_t unitsBefore = m_decodedUnits;
  auto fresh = std::make_shared<T>();
  ObjectDecoder decoder(*this, uid, node);
  bool decoded = charge(1) && decodeFields(decoder, *fresh);
  leave(uid);
  if (!decoded) return false;
  m_decoded.emplace(uid, Decoded{std::string(className), fresh, m_decodedUnits - unitsBefore});
  object = std::move(fresh);
  return true;
}

}  // namespace tavlo::platform
