/*
 * Turns the flat object table of a keyed archive into values, following references by index.
 * Opening checks the archive's frame, keeps the property list and points m_objects into it;
 * decoding then works on UIDs found under the top dictionary or inside other objects. resolve
 * classifies an object and the decoders build on it. Arrays, dictionaries and class objects are
 * bracketed by enter and leave, which share the depth and the in-progress flags, while charge adds
 * to one running total per opened archive. ObjectDecoder reads one object's named values through
 * the same list and reports into the same error.
 */
#include "platform/KeyedUnarchiver.h"

#include <algorithm>

#include "platform/KeyedArchiveVocabulary.h"
#include "platform/NumberFormat.h"

namespace tavlo::platform {

namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string number(std::uint64_t value) { return formatLong(static_cast<std::int64_t>(value)); }

// The exact class name decides, not the chain of superclasses: a class of another name derived
// from NSArray counts as an object.
ArchivedKind kindOfClass(std::string_view className) {
  if (className == archive::kString || className == archive::kMutableString) return ArchivedKind::string;
  if (className == archive::kArray || className == archive::kMutableArray) return ArchivedKind::array;
  if (className == archive::kDictionary || className == archive::kMutableDictionary) return ArchivedKind::dictionary;
  return ArchivedKind::object;
}

}  // namespace

// Keeping the first message lets callers further up fail again without hiding the cause. The
// constant false allows `return fail(...)` at each check.
bool KeyedUnarchiver::fail(std::string message) {
  if (m_error.empty()) m_error = std::move(message);
  return false;
}

bool KeyedUnarchiver::open(std::span<const std::uint8_t> bytes) {
  // Since fail keeps the first message, one left from an earlier archive would hide a parse
  // failure here; the private open clears it only after parsing.
  m_error.clear();
  PropertyList plist;
  std::string message;
  if (!readPropertyList(bytes, plist, message)) return fail(message);
  // For example, 1,000 bytes give 16,000 units, raised to the minimum of 1,048,576; 1 MiB gives
  // 16,777,216; from 32 MiB on, the maximum of 536,870,912 holds.
  std::uint64_t budget = kDecodedUnitsPerByte * bytes.size();
  budget = std::min(std::max(budget, kMinDecodedUnits), kMaxDecodedUnits);
  return open(std::move(plist), budget,
              "the most a file of " + number(bytes.size()) + " bytes may hold (" + number(kDecodedUnitsPerByte) +
                  " for each byte, at least " + number(kMinDecodedUnits) + ", at most " + number(kMaxDecodedUnits) +
                  ")");
}

bool KeyedUnarchiver::open(PropertyList plist) {
  return open(std::move(plist), kMaxDecodedUnits, "the most a document may hold");
}

// Replacing the list invalidates the views into the old one, so m_objects and m_classNames are
// emptied before anything reads them. m_objects stays empty until all the checks below pass, which
// is how topObject knows that no archive is open.
bool KeyedUnarchiver::open(PropertyList plist, std::uint64_t unitBudget, std::string_view budgetReason) {
  m_plist = std::move(plist);
  m_unitBudget = unitBudget;
  m_budgetReason = budgetReason;
  m_error.clear();
  m_objects = {};
  m_classNames.clear();
  m_decoded.clear();
  m_depth = 0;
  m_decodedUnits = 0;
  PlistIndex root = m_plist.root();
  // The size is tested first so that the kind of a root is asked only of a list that has nodes.
  if (m_plist.size() == 0 || m_plist.kind(root) != PlistKind::dictionary) {
    std::string_view kind = m_plist.size() == 0 ? "empty" : describePlistKind(m_plist.kind(root));
    return fail("it is not a keyed archive: its root is " + std::string(kind) + ", not a dictionary");
  }
  auto archiver = m_plist.find(root, archive::kArchiverKey);
  if (!archiver || m_plist.kind(*archiver) != PlistKind::string || m_plist.text(*archiver) != archive::kArchiverName) {
    return fail("it is not a keyed archive: " + quoted(archive::kArchiverKey) + " is not " +
                quoted(archive::kArchiverName));
  }
  auto version = m_plist.find(root, archive::kVersionKey);
  if (!version || m_plist.kind(*version) != PlistKind::integer || m_plist.node(*version).integer != archive::kVersion) {
    return fail("it is not a keyed archive of version " + formatLong(archive::kVersion));
  }
  auto objects = m_plist.find(root, archive::kObjectsTableKey);
  // Emptiness is ruled out before element 0 is read. The "$null" entry has to be there because
  // resolve answers for kNullUid without looking at the table.
  if (!objects || m_plist.kind(*objects) != PlistKind::array || m_plist.elements(*objects).empty() ||
      m_plist.kind(m_plist.elements(*objects)[0]) != PlistKind::string ||
      m_plist.text(m_plist.elements(*objects)[0]) != archive::kNull) {
    return fail("it is not a keyed archive: it has no " + quoted(archive::kObjectsTableKey) + " array beginning with " +
                quoted(archive::kNull));
  }
  auto top = m_plist.find(root, archive::kTopKey);
  if (!top || m_plist.kind(*top) != PlistKind::dictionary) {
    return fail("it is not a keyed archive: it has no " + quoted(archive::kTopKey) + " dictionary");
  }
  // Taken from m_plist, not from the parameter that was moved away, so the view lasts until the
  // next open. The flags get one place per object, which lets any UID that resolves be used as
  // their index.
  m_objects = m_plist.elements(*objects);
  m_top = *top;
  m_inProgress.assign(m_objects.size(), false);
  return true;
}

bool KeyedUnarchiver::topObject(std::string_view key, ArchiveUid& uid) {
  // A successful open leaves at least the "$null" entry, so an empty table means that none has
  // succeeded.
  if (m_objects.empty()) return fail("the archive is not open");
  auto value = m_plist.find(m_top, key);
  if (!value) return fail("the archive has no " + quoted(key) + " object");
  if (m_plist.kind(*value) != PlistKind::uid) {
    return fail(quoted(archive::kTopKey) + " holds " + std::string(describePlistKind(m_plist.kind(*value))) +
                " under " + quoted(key) + ", not an object reference");
  }
  uid = m_plist.node(*value).uid;
  if (uid >= m_objects.size()) {
    return fail(quoted(archive::kTopKey) + " refers to object " + number(uid) + ", beyond the " +
                number(m_objects.size()) + " stored objects");
  }
  return true;
}

// Made for messages about damaged archives, so each step is checked and a missing class name falls
// back to the kind of the stored value. It looks the name up itself because classOf calls describe
// and would record a failure. A valid object 7 of class Mutation reads "object 7 (class
// Mutation)".
std::string KeyedUnarchiver::describe(ArchiveUid uid) {
  std::string text = "object " + number(uid);
  if (uid == kNullUid) return text + " ($null)";
  if (uid >= m_objects.size()) return text;
  PlistIndex node = m_objects[uid];
  if (m_plist.kind(node) == PlistKind::dictionary) {
    auto cls = m_plist.find(node, archive::kClass);
    if (cls && m_plist.kind(*cls) == PlistKind::uid && m_plist.node(*cls).uid < m_objects.size()) {
      PlistIndex description = m_objects[m_plist.node(*cls).uid];
      auto name = m_plist.kind(description) == PlistKind::dictionary ? m_plist.find(description, archive::kClassName)
                                                                     : std::nullopt;
      if (name && m_plist.kind(*name) == PlistKind::string)
        return text + " (class " + std::string(m_plist.text(*name)) + ")";
    }
  }
  return text + " (" + std::string(describePlistKind(m_plist.kind(node))) + ")";
}

// Names are cached under the UID of the class description, so objects that share a description
// have it checked once. Only valid descriptions enter the cache. The name is a view into m_plist
// and lasts as long as that list; `objectUid` serves the message alone.
bool KeyedUnarchiver::classOf(ArchiveUid objectUid, ArchiveUid classUid, std::string_view& className) {
  if (auto found = m_classNames.find(classUid); found != m_classNames.end()) {
    className = found->second;
    return true;
  }
  std::string invalid = describe(objectUid) + " has no valid class description";
  if (classUid == kNullUid || classUid >= m_objects.size()) return fail(invalid);
  PlistIndex node = m_objects[classUid];
  if (m_plist.kind(node) != PlistKind::dictionary) return fail(invalid);
  auto name = m_plist.find(node, archive::kClassName);
  auto chain = m_plist.find(node, archive::kClasses);
  if (!name || m_plist.kind(*name) != PlistKind::string || !chain || m_plist.kind(*chain) != PlistKind::array) {
    return fail(invalid);
  }
  // The chain must consist of strings, but its names are not compared with anything: the class
  // name alone decides the kind.
  for (PlistIndex element : m_plist.elements(*chain)) {
    if (m_plist.kind(element) != PlistKind::string) return fail(invalid);
  }
  className = m_plist.text(*name);
  m_classNames.emplace(classUid, className);
  return true;
}

bool KeyedUnarchiver::resolve(ArchiveUid uid, Resolved& resolved) {
  if (uid >= m_objects.size()) {
    return fail("a reference to object " + number(uid) + " points beyond the " + number(m_objects.size()) +
                " stored objects");
  }
  resolved = Resolved{};
  // The null reference succeeds with the defaults: kind null and no class name. Its node of 0 is a
  // mere filler and must not be read as the object's own.
  if (uid == kNullUid) return true;
  resolved.node = m_objects[uid];
  switch (m_plist.kind(resolved.node)) {
    // A bare string and an NSString dictionary both resolve to this kind, so decodeString has to
    // look at the node again to find the text.
    case PlistKind::string: resolved.kind = ArchivedKind::string; return true;
    case PlistKind::integer: resolved.kind = ArchivedKind::integer; return true;
    case PlistKind::real: resolved.kind = ArchivedKind::real; return true;
    case PlistKind::boolean: resolved.kind = ArchivedKind::boolean; return true;
    case PlistKind::data: resolved.kind = ArchivedKind::data; return true;
    case PlistKind::date: resolved.kind = ArchivedKind::date; return true;
    case PlistKind::dictionary: {
      auto cls = m_plist.find(resolved.node, archive::kClass);
      if (!cls || m_plist.kind(*cls) != PlistKind::uid) {
        return fail(describe(uid) + " is a dictionary without a " + quoted(archive::kClass));
      }
      if (!classOf(uid, m_plist.node(*cls).uid, resolved.className)) return false;
      resolved.kind = kindOfClass(resolved.className);
      return true;
    }
    // A bare array or reference is refused as a table entry; a list counts as an object only as a
    // dictionary with a class.
    case PlistKind::array:
    case PlistKind::uid: break;
  }
  return fail(describe(uid) + " is not a stored object");
}

// Charges no units, so a caller may ask for the kind before choosing a decoder without using up
// the budget.
bool KeyedUnarchiver::kindOf(ArchiveUid uid, ArchivedKind& kind, std::string& className) {
  Resolved resolved;
  if (!resolve(uid, resolved)) return false;
  kind = resolved.kind;
  className.assign(resolved.className);
  return true;
}

// A null reference resolves but has kind null, so the decoders that ask for a string, an integer
// or a container refuse it here.
bool KeyedUnarchiver::expect(ArchiveUid uid, ArchivedKind kind, std::string_view expected, Resolved& resolved) {
  if (!resolve(uid, resolved)) return false;
  if (resolved.kind != kind) return fail(describe(uid) + " stands where " + std::string(expected) + " is expected");
  return true;
}

// The total only grows while an archive is open: a 10-byte text decoded at three references costs
// 30 units. Reaching the budget exactly is still allowed.
bool KeyedUnarchiver::charge(std::uint64_t units) {
  m_decodedUnits += units;
  if (m_decodedUnits > m_unitBudget) {
    return fail("its objects unfold into more than " + number(m_unitBudget) +
                " objects, text bytes and list elements when every shared reference is counted, " + m_budgetReason);
  }
  return true;
}

// Runs before resolve, hence the range test: a UID beyond the table passes here and is refused by
// resolve with its own message.
bool KeyedUnarchiver::notInProgress(ArchiveUid uid) {
  if (uid < m_inProgress.size() && m_inProgress[uid]) {
    return fail(describe(uid) + " contains itself through a cycle of references");
  }
  return true;
}

// Needs a UID that has already resolved, since the flag is set without a range check. With a limit
// of 64, the 64th level is entered and the 65th refused. A refusal changes nothing, so only a
// successful enter is paired with leave.
bool KeyedUnarchiver::enter(ArchiveUid uid) {
  if (m_depth >= kMaxObjectNesting) {
    return fail("its objects nest deeper than " + formatLong(kMaxObjectNesting) + " levels");
  }
  m_inProgress[uid] = true;
  ++m_depth;
  return true;
}

// Clearing the flag lets the same object appear again beside this one; only a reference from
// within it is a cycle.
void KeyedUnarchiver::leave(ArchiveUid uid) {
  m_inProgress[uid] = false;
  --m_depth;
}

bool KeyedUnarchiver::decodeString(ArchiveUid uid, std::string& text) {
  Resolved resolved;
  if (!expect(uid, ArchivedKind::string, "a string", resolved)) return false;
  PlistIndex textNode = resolved.node;
  if (m_plist.kind(textNode) == PlistKind::dictionary) {  // NSString or NSMutableString with its text inside
    auto inner = m_plist.find(textNode, archive::kStringKey);
    if (!inner || m_plist.kind(*inner) != PlistKind::string) {
      return fail(describe(uid) + " has no text under " + quoted(archive::kStringKey));
    }
    textNode = *inner;
  }
  std::string_view found = m_plist.text(textNode);
  // Charged before copying, so a text that exceeds the budget is not copied and `text` keeps its
  // old value.
  if (!charge(found.size())) return false;
  text.assign(found);
  return true;
}

bool KeyedUnarchiver::decodeInteger(ArchiveUid uid, std::int64_t& value) {
  Resolved resolved;
  if (!expect(uid, ArchivedKind::integer, "an integer", resolved)) return false;
  value = m_plist.node(resolved.node).integer;
  return true;
}

// Charges one unit per element before reserving memory for them. The UIDs are not checked against
// the table here; one out of range fails when it is resolved. After a failure `uids` may be partly
// filled.
bool KeyedUnarchiver::uidArray(ArchiveUid owner, PlistIndex node, std::string_view key, std::vector<ArchiveUid>& uids) {
  auto array = m_plist.find(node, key);
  if (!array || m_plist.kind(*array) != PlistKind::array) {
    return fail(describe(owner) + " has no array under " + quoted(key));
  }
  std::span<const PlistIndex> elements = m_plist.elements(*array);
  if (!charge(elements.size())) return false;
  uids.clear();
  uids.reserve(elements.size());
  for (PlistIndex element : elements) {
    if (m_plist.kind(element) != PlistKind::uid) {
      return fail(describe(owner) + " holds " + std::string(describePlistKind(m_plist.kind(element))) + " in " +
                  quoted(key) + " where an object reference is expected");
    }
    uids.push_back(m_plist.node(element).uid);
  }
  return true;
}

// The cycle check comes first and enter last, so a failure in the condition leaves nothing to
// undo. Each walk charges again: an array of 3 elements referred to twice costs 6 units besides
// its elements. When `element` answers false, no message is added here.
bool KeyedUnarchiver::decodeArray(ArchiveUid uid, const std::function<bool(ArchiveUid)>& element) {
  Resolved resolved;
  std::vector<ArchiveUid> elements;
  if (!notInProgress(uid) || !expect(uid, ArchivedKind::array, "an array", resolved) ||
      !uidArray(uid, resolved.node, archive::kObjectsKey, elements) || !enter(uid)) {
    return false;
  }
  bool ok = true;
  for (ArchiveUid each : elements) {
    if (!(ok = element(each))) break;
  }
  leave(uid);
  return ok;
}

// Keys and values are two parallel arrays joined by position, both charged: 3 entries cost 6 units
// plus the bytes of their keys. Repeated keys are passed on as stored.
bool KeyedUnarchiver::decodeDictionary(ArchiveUid uid,
                                       const std::function<bool(const std::string&, ArchiveUid)>& entry) {
  Resolved resolved;
  std::vector<ArchiveUid> keys;
  std::vector<ArchiveUid> values;
  if (!notInProgress(uid) || !expect(uid, ArchivedKind::dictionary, "a dictionary", resolved) ||
      !uidArray(uid, resolved.node, archive::kKeysKey, keys) ||
      !uidArray(uid, resolved.node, archive::kObjectsKey, values)) {
    return false;
  }
  // The loop indexes `values` by the length of `keys`, so unequal arrays must be refused before
  // it.
  if (keys.size() != values.size()) {
    return fail(describe(uid) + " has " + number(keys.size()) + " keys but " + number(values.size()) + " values");
  }
  if (!enter(uid)) return false;
  bool ok = true;
  std::string key;
  // `key` is reused for the next entry, so a callback that keeps it needs a copy.
  for (std::size_t i = 0; ok && i < keys.size(); ++i) {
    ok = decodeString(keys[i], key) && entry(key, values[i]);
  }
  leave(uid);
  return ok;
}

// On success the object is entered, and the caller must call leave, as decodeShared does. That
// method stores an object only after its fields are read, so a reference back from a field arrives
// here and is refused as a cycle.
bool KeyedUnarchiver::beginObject(ArchiveUid uid, std::string_view className, PlistIndex& node) {
  Resolved resolved;
  if (!notInProgress(uid) || !resolve(uid, resolved)) return false;
  if (resolved.kind != ArchivedKind::object || resolved.className != className) {
    return fail(describe(uid) + " stands where a " + std::string(className) + " is expected");
  }
  if (!enter(uid)) return false;
  node = resolved.node;
  return true;
}

// An absent key is a success that leaves `node` untouched, so the getters must look at `present`
// before using it.
bool ObjectDecoder::value(std::string_view key, PlistKind kind, std::string_view expected, PlistIndex& node,
                          bool& present) const {
  const PropertyList& plist = m_unarchiver->m_plist;
  auto found = plist.find(m_node, key);
  present = found.has_value();
  if (!present) return true;
  if (plist.kind(*found) != kind) {
    return m_unarchiver->fail(m_unarchiver->describe(m_uid) + " holds " +
                              std::string(describePlistKind(plist.kind(*found))) + " under " + quoted(key) + " where " +
                              std::string(expected) + " is expected");
  }
  node = *found;
  return true;
}

// Checks only that the reference lies within the table; what it refers to is checked when that
// object is decoded.
bool ObjectDecoder::decodeObject(std::string_view key, ArchiveUid& uid) const {
  PlistIndex node = 0;
  bool present = false;
  if (!value(key, PlistKind::uid, "an object reference", node, present)) return false;
  uid = present ? m_unarchiver->m_plist.node(node).uid : kNullUid;
  if (uid >= m_unarchiver->m_objects.size()) {
    return m_unarchiver->fail(m_unarchiver->describe(m_uid) + " refers under " + quoted(key) + " to object " +
                              number(uid) + ", beyond the " + number(m_unarchiver->m_objects.size()) +
                              " stored objects");
  }
  return true;
}

// An absent key and a reference to "$null" both give the empty text, at no charge.
bool ObjectDecoder::decodeString(std::string_view key, std::string& text) const {
  ArchiveUid uid = kNullUid;
  if (!decodeObject(key, uid)) return false;
  if (uid == kNullUid) {
    text.clear();
    return true;
  }
  return m_unarchiver->decodeString(uid, text);
}

// Numbers and booleans are read straight from the object's own dictionary, not through a
// reference, and charge nothing.
bool ObjectDecoder::decodeInt64(std::string_view key, std::int64_t& result) const {
  PlistIndex node = 0;
  bool present = false;
  if (!value(key, PlistKind::integer, "a 64-bit integer", node, present)) return false;
  result = present ? m_unarchiver->m_plist.node(node).integer : 0;
  return true;
}

bool ObjectDecoder::decodeBool(std::string_view key, bool& result) const {
  PlistIndex node = 0;
  bool present = false;
  if (!value(key, PlistKind::boolean, "a boolean", node, present)) return false;
  // The test of `present` comes first because node 0 would otherwise be read in place of the
  // absent value.
  result = present && m_unarchiver->m_plist.node(node).boolean;
  return true;
}

// Only a real is accepted: a number stored as an integer is refused, not converted.
bool ObjectDecoder::decodeDouble(std::string_view key, double& result) const {
  PlistIndex node = 0;
  bool present = false;
  if (!value(key, PlistKind::real, "a real number", node, present)) return false;
  result = present ? m_unarchiver->m_plist.node(node).real : 0.0;
  return true;
}

}  // namespace tavlo::platform
