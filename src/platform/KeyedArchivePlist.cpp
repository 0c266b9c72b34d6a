#include "platform/KeyedArchivePlist.h"

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <memory>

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
  return "an unknown value";
}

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
  PlistIndex index = addString(bytes);
  m_nodes[index].kind = PlistKind::data;
  return index;
}

PlistIndex PropertyList::addArray(std::span<const PlistIndex> elements) {
  PlistNode node;
  node.kind = PlistKind::array;
  node.first = m_members.size();
  node.count = elements.size();
  m_members.insert(m_members.end(), elements.begin(), elements.end());
  return addNode(node);
}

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

std::optional<PlistIndex> PropertyList::find(PlistIndex dictionary, std::string_view key) const {
  std::span<const PlistIndex> keyNodes = keys(dictionary);
  for (std::size_t i = 0; i < keyNodes.size(); ++i) {
    if (text(keyNodes[i]) == key) return values(dictionary)[i];
  }
  return std::nullopt;
}

bool readPropertyList(std::span<const std::uint8_t> bytes, PropertyList& plist, std::string& message) {
  if (bytes.size() > kMaxPropertyListBytes) {
    message = "it is larger than the " + formatLong(kMaxPropertyListMiB) + " MiB a property list may have";
    return false;
  }
  if (looksLikeBinaryPropertyList(bytes)) return readBinaryPropertyList(bytes, plist, message);
  return readXmlPropertyList(bytes, plist, message);
}

namespace {

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

// Builds libplist's tree of one node. A member shared in the table is written at each place
// it occurs, so the number of nodes written is bounded against a shared-member bomb.
class LibplistBuilder {
 public:
  explicit LibplistBuilder(const PropertyList& plist) : m_plist(plist) {}

  PlistHandle build(PlistIndex index, std::string& message) {
    if (++m_written > kMaxWrittenNodes) {
      message = "the property list is too large to be written";
      return nullptr;
    }
    const PlistNode& node = m_plist.node(index);
    switch (node.kind) {
      case PlistKind::boolean: return PlistHandle(plist_new_bool(node.boolean ? 1 : 0));
      case PlistKind::integer: return PlistHandle(plist_new_uint(static_cast<std::uint64_t>(node.integer)));
      case PlistKind::real: return PlistHandle(plist_new_real(node.real));
      case PlistKind::uid:
        // libplist writes a UID of more than 32 bits as 0; an archive never has that many objects.
        if (node.uid > UINT32_MAX) {
          message = "an object reference beyond 32 bits cannot be written";
          return nullptr;
        }
        return PlistHandle(plist_new_uid(node.uid));
      case PlistKind::date: return buildDate(node.real, message);
      case PlistKind::data: {
        std::string_view bytes = m_plist.text(index);
        return PlistHandle(plist_new_data(bytes.data(), bytes.size()));
      }
      case PlistKind::string: {
        std::string text;
        if (!cString(m_plist.text(index), text, message)) return nullptr;
        return PlistHandle(plist_new_string(text.c_str()));
      }
      case PlistKind::array: {
        PlistHandle array(plist_new_array());
        for (PlistIndex element : m_plist.elements(index)) {
          PlistHandle child = build(element, message);
          if (!child) return nullptr;
          plist_array_append_item(array.get(), child.release());
        }
        return array;
      }
      case PlistKind::dictionary: {
        PlistHandle dictionary(plist_new_dict());
        std::span<const PlistIndex> keys = m_plist.keys(index);
        std::span<const PlistIndex> values = m_plist.values(index);
        for (std::size_t i = 0; i < keys.size(); ++i) {
          std::string key;
          if (!cString(m_plist.text(keys[i]), key, message)) return nullptr;
          PlistHandle child = build(values[i], message);
          if (!child) return nullptr;
          plist_dict_set_item(dictionary.get(), key.c_str(), child.release());
        }
        return dictionary;
      }
    }
    message = "the property list holds a value of unknown kind";
    return nullptr;
  }

 private:
  static constexpr std::size_t kMaxWrittenNodes = std::size_t{256} << 20;

  // libplist takes texts as C strings: a NUL would cut the text short, and it converts
  // non-ASCII texts from UTF-8 without checking them.
  static bool cString(std::string_view text, std::string& out, std::string& message) {
    if (text.find('\0') != std::string_view::npos) {
      message = "a text holds a NUL character, which a property list cannot store";
      return false;
    }
    if (!isValidUtf8(text)) {
      message = "a text is not valid UTF-8";
      return false;
    }
    out.assign(text);
    return true;
  }

  static PlistHandle buildDate(double secondsSince2001, std::string& message) {
    double micros = std::round(secondsSince2001 * 1e6);
    double seconds = std::floor(micros / 1e6);
    if (!(seconds >= INT32_MIN && seconds <= INT32_MAX)) {
      message = "a date lies outside the range a property list can be written with";
      return nullptr;
    }
    auto micro = static_cast<std::int32_t>(micros - seconds * 1e6);
    return PlistHandle(plist_new_date(static_cast<std::int32_t>(seconds), micro));
  }

  const PropertyList& m_plist;
  std::size_t m_written = 0;
};

}  // namespace

bool writeBinaryPropertyList(const PropertyList& plist, std::vector<std::uint8_t>& bytes, std::string& message) {
  if (plist.size() == 0) {
    message = "the property list is empty";
    return false;
  }
  PlistHandle tree = LibplistBuilder(plist).build(plist.root(), message);
  if (!tree) return false;
  char* buffer = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(static_cast<plist_t>(tree.get()), &buffer, &length);
  if (buffer == nullptr || length == 0) {
    message = "the property list could not be written";
    return false;
  }
  bytes.assign(reinterpret_cast<const std::uint8_t*>(buffer), reinterpret_cast<const std::uint8_t*>(buffer) + length);
  plist_to_bin_free(buffer);
  return true;
}

}  // namespace tavlo::platform
