/*
 * Holds a property list as flat tables and picks the reader for raw bytes. Each add call appends
 * one node and gives its index, by which containers refer to it, so members are added before what
 * holds them. Texts and member lists lie in two shared buffers that nodes address by offset and
 * count. Adding may move those buffers, so a view given by the lookups must not be used after a
 * later add.
 */
#include "platform/KeyedArchivePlist.h"

#include "platform/BinaryPlistReader.h"
#include "platform/NumberFormat.h"
#include "platform/Utf8.h"
#include "platform/XmlPlistReader.h"

namespace tavlo::platform {

std::string_view describePlistKind(PlistKind kind) {
  switch (kind) {
    case PlistKind::boolean: return "a boolean";
    case PlistKind::integer: return "an integer";
    case PlistKind::real: return "a real number";
    case PlistKind::date: return "a date";
    case PlistKind::string: return "a string";
    case PlistKind::data: return "data";
    case PlistKind::uid: return "an object reference";
    case PlistKind::array: return "an array";
    case PlistKind::dictionary: return "a dictionary";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "an unknown value";
}

// The index is the node's place in the table; nodes are only ever appended, so it keeps its
// meaning as the list grows.
PlistIndex PropertyList::addNode(const PlistNode& node) {
  m_nodes.push_back(node);
  return static_cast<PlistIndex>(m_nodes.size() - 1);
}

PlistIndex PropertyList::addBoolean(bool value) {
  PlistNode node;
  node.kind = PlistKind::boolean;
  node.boolean = value;
  return addNode(node);
}

PlistIndex PropertyList::addInteger(std::int64_t value) {
  PlistNode node;
  node.kind = PlistKind::integer;
  node.integer = value;
  return addNode(node);
}

PlistIndex PropertyList::addReal(double value) {
  PlistNode node;
  node.kind = PlistKind::real;
  node.real = value;
  return addNode(node);
}

PlistIndex PropertyList::addDate(double secondsSince2001) {
  PlistNode node;
  node.kind = PlistKind::date;
  node.real = secondsSince2001;
  return addNode(node);
}

PlistIndex PropertyList::addUid(std::uint64_t value) {
  PlistNode node;
  node.kind = PlistKind::uid;
  node.uid = value;
  return addNode(node);
}

PlistIndex PropertyList::addString(std::string_view text) {
  PlistNode node;
  node.kind = PlistKind::string;
  node.first = m_texts.size();
  node.count = text.size();
  m_texts.append(text);
  return addNode(node);
}

PlistIndex PropertyList::addData(std::string_view bytes) {
  // Data is stored as a string is; only the kind sets the two apart.
  PlistIndex index = addString(bytes);
  m_nodes[index].kind = PlistKind::data;
  return index;
}

PlistIndex PropertyList::addArray(std::span<const PlistIndex> elements) {
  PlistNode node;
  node.kind = PlistKind::array;
  node.first = m_members.size();
  node.count = elements.size();
  // The source must not be a view of this list's own members: a vector cannot insert a range of
  // its own elements.
  m_members.insert(m_members.end(), elements.begin(), elements.end());
  return addNode(node);
}

// Lays down the keys and the values right behind them: two entries at offset 10 have their keys at
// 10 and 11 and their values at 12 and 13. There must be at least as many values as keys; further
// values are left out.
PlistIndex PropertyList::addDictionary(std::span<const PlistIndex> keys, std::span<const PlistIndex> values) {
  PlistNode node;
  node.kind = PlistKind::dictionary;
  node.first = m_members.size();
  node.count = keys.size();
  m_members.insert(m_members.end(), keys.begin(), keys.end());
  m_members.insert(m_members.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(keys.size()));
  return addNode(node);
}

std::string_view PropertyList::text(PlistIndex index) const {
  const PlistNode& node = m_nodes[index];
  if (node.kind != PlistKind::string && node.kind != PlistKind::data) return {};
  return std::string_view(m_texts).substr(node.first, node.count);
}

std::span<const PlistIndex> PropertyList::elements(PlistIndex array) const {
  const PlistNode& node = m_nodes[array];
  // A dictionary passes too: its count is its number of entries, so the slice is its keys, which
  // keys() relies on.
  if (node.kind != PlistKind::array && node.kind != PlistKind::dictionary) return {};
  return std::span<const PlistIndex>(m_members).subspan(node.first, node.count);
}

std::span<const PlistIndex> PropertyList::keys(PlistIndex dictionary) const {
  return m_nodes[dictionary].kind == PlistKind::dictionary ? elements(dictionary) : std::span<const PlistIndex>();
}

std::span<const PlistIndex> PropertyList::values(PlistIndex dictionary) const {
  const PlistNode& node = m_nodes[dictionary];
  if (node.kind != PlistKind::dictionary) return {};
  return std::span<const PlistIndex>(m_members).subspan(node.first + node.count, node.count);
}

// Compares the keys one by one, so the cost grows with the entries. A node that is no dictionary
// has no keys and gives nullopt.
std::optional<PlistIndex> PropertyList::find(PlistIndex dictionary, std::string_view key) const {
  std::span<const PlistIndex> keyNodes = keys(dictionary);
  for (std::size_t i = 0; i < keyNodes.size(); ++i) {
    if (text(keyNodes[i]) == key) return values(dictionary)[i];
  }
  return std::nullopt;
}

bool readPropertyList(std::span<const std::uint8_t> bytes, PropertyList& plist, std::string& message) {
  // Refused before either reader runs; an input of exactly the limit still passes.
  if (bytes.size() > kMaxPropertyListBytes) {
    message = "it is larger than the " + formatLong(kMaxPropertyListMiB) + " MiB a property list may have";
    return false;
  }
  if (looksLikeBinaryPropertyList(bytes)) return readBinaryPropertyList(bytes, plist, message);
  // Whatever does not look binary goes to the XML reader, so input of an unknown format is left to
  // that reader to refuse.
  return readXmlPropertyList(bytes, plist, message);
}

}  // namespace tavlo::platform
