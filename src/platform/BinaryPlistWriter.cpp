// writeBinaryPropertyList (declared in KeyedArchivePlist.h): the "bplist00" writer.
//
// The output is the layout the documents have always been written in, byte for byte: objects are
// numbered depth first (a container before its members, a dictionary's key before its value),
// equal values other than containers are stored once (keys apart from strings), a member a container shares in the table is written again at each place, and
// lengths, references and offsets take the fewest bytes that fit. Every step is linear in the
// size of the list as written.

#include <bit>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "platform/FlatIndex.h"
#include "platform/KeyedArchivePlist.h"
#include "platform/Utf8.h"

namespace tavlo::platform {

namespace {

// The bytes a value needs, big-endian: 1 for 0..255, 2 up to 65535, and so on.
int bytesFor(std::uint64_t value) {
  int bytes = 1;
  while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
  return bytes;
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// An integer object: 1, 2, 4 or 8 bytes; a negative value is its 64-bit pattern.
void appendInteger(std::vector<std::uint8_t>& out, std::uint64_t value) {
  int bytes = bytesFor(value);
  int power = bytes == 1 ? 0 : bytes == 2 ? 1 : bytes <= 4 ? 2 : 3;
  out.push_back(static_cast<std::uint8_t>(0x10 | power));
  appendBigEndian(out, value, 1 << power);
}

// A marker with a count in its low half, or 0xF and the count as an integer object after it.
void appendMarker(std::vector<std::uint8_t>& out, std::uint8_t type, std::size_t count) {
  if (count < 15) {
    out.push_back(static_cast<std::uint8_t>(type | count));
  } else {
    out.push_back(static_cast<std::uint8_t>(type | 0x0F));
    appendInteger(out, count);
  }
}

// A real that a 32-bit float holds exactly is written in 4 bytes.
void appendReal(std::vector<std::uint8_t>& out, std::uint8_t type, double value, bool allowFloat) {
  auto single = static_cast<float>(value);
  if (allowFloat && static_cast<double>(single) == value) {
    out.push_back(static_cast<std::uint8_t>(type | 2));
    appendBigEndian(out, std::bit_cast<std::uint32_t>(single), 4);
  } else {
    out.push_back(static_cast<std::uint8_t>(type | 3));
    appendBigEndian(out, std::bit_cast<std::uint64_t>(value), 8);
  }
}

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A non-ASCII text as big-endian UTF-16; the text has been checked to be UTF-8.
void appendUtf16(std::vector<std::uint8_t>& out, std::string_view text) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    if (value >= 0x10000) {
      value -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 | (value >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 | (value & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(value));
    }
  }
  appendMarker(out, 0x60, units.size());
  for (std::uint16_t unit : units) appendBigEndian(out, unit, 2);
}

// The seconds since 2001 as the format stores them: whole microseconds, whole seconds within 32 bits.
bool dateValue(double secondsSince2001, double& stored, std::string& message) {
  double micros = std::round(secondsSince2001 * 1e6);
  double seconds = std::floor(micros / 1e6);
  if (!(seconds >= INT32_MIN && seconds <= INT32_MAX)) {
    message = "a date lies outside the range a property list can be written with";
    return false;
  }
  auto micro = static_cast<std::int32_t>(micros - seconds * 1e6);
  stored = seconds + static_cast<double>(micro) / 1000000.0;
  return true;
}

class BinaryPlistWriter {
 public:
  // The UIDs of a keyed archive number its objects, each a value of the list: nearly all are
  // below the list's size and take a table by value instead of a hash table.
  explicit BinaryPlistWriter(const PropertyList& plist) : m_plist(plist), m_uidsByValue(plist.size(), kUnnumbered) {
    m_objects.reserve(plist.size());
  }

  bool write(std::vector<std::uint8_t>& bytes, std::string& message) {
    std::uint32_t top = 0;
    if (!number(m_plist.root(), false, top, message)) return false;
    writeObjects(bytes);
    return true;
  }

 private:
  // One object to write: a leaf's bytes are ready; a container's references are filled in once
  // its members are numbered.
  struct Object {
    PlistKind kind = PlistKind::integer;
    std::size_t first = 0;  // into m_leafBytes or m_refs
    std::size_t count = 0;  // bytes, or elements, or entries
  };

  static constexpr std::size_t kMaxWrittenNodes = std::size_t{256} << 20;
  static constexpr std::uint32_t kUnnumbered = FlatIndex::kAbsent;

  // Numbers the value at `index` and, depth first, what it holds; `asKey` for a dictionary's key.
  bool number(PlistIndex index, bool asKey, std::uint32_t& assigned, std::string& message) {
    if (++m_written > kMaxWrittenNodes) {
      message = "the property list is too large to be written";
      return false;
    }
    const PlistNode& node = m_plist.node(index);
    if (node.kind == PlistKind::array || node.kind == PlistKind::dictionary) return numberContainer(index, assigned, message);
    std::uint32_t& stored = leafNumber(index, asKey);
    if (stored != kUnnumbered) {
      assigned = stored;
      return true;
    }
    const std::size_t first = m_leafBytes.size();
    if (!encodeLeaf(index, m_leafBytes, message)) return false;
    stored = assigned = static_cast<std::uint32_t>(m_objects.size());
    m_objects.push_back({node.kind, first, m_leafBytes.size() - first});
    return true;
  }

  // Where the number of a value equal to the leaf at `index` is kept: kUnnumbered when none has
  // been written yet. Keys and strings are numbered apart; reals and dates by their bits, so
  // 0.0 and -0.0 stay two.
  std::uint32_t& leafNumber(PlistIndex index, bool asKey) {
    const PlistNode& node = m_plist.node(index);
    auto slot = [](auto& map, auto key) -> std::uint32_t& { return map.try_emplace(key, kUnnumbered).first->second; };
    switch (node.kind) {
      case PlistKind::string: return textSlot(asKey ? m_keys : m_strings, index);
      case PlistKind::data: return textSlot(m_data, index);
      case PlistKind::boolean: return m_booleans[node.boolean ? 1 : 0];
      case PlistKind::integer: return slot(m_integers, static_cast<std::uint64_t>(node.integer));
      case PlistKind::uid:
        return node.uid < m_uidsByValue.size() ? m_uidsByValue[node.uid] : slot(m_uids, node.uid);
      case PlistKind::real: return slot(m_reals, std::bit_cast<std::uint64_t>(node.real));
      case PlistKind::date: {
        double written = 0;
        std::string refusal;
        if (!dateValue(node.real, written, refusal)) return m_neverStored = kUnnumbered;  // encoding refuses it
        return slot(m_dates, std::bit_cast<std::uint64_t>(written));
      }
      case PlistKind::array:
      case PlistKind::dictionary: break;
    }
    return m_booleans[0];  // not reached: containers are numbered apart
  }

  std::uint32_t& textSlot(FlatIndex& table, PlistIndex index) {
    const std::string_view text = m_plist.text(index);
    return table.find(std::hash<std::string_view>{}(text), index,
                      [&](PlistIndex other) { return m_plist.text(other) == text; });
  }

  bool numberContainer(PlistIndex index, std::uint32_t& assigned, std::string& message) {
    const PlistNode& node = m_plist.node(index);
    assigned = static_cast<std::uint32_t>(m_objects.size());
    std::size_t first = m_refs.size();
    bool dictionary = node.kind == PlistKind::dictionary;
    m_objects.push_back({node.kind, first, node.count});
    m_refs.resize(first + (dictionary ? 2 : 1) * node.count);
    std::uint32_t member = 0;
    if (!dictionary) {
      std::span<const PlistIndex> elements = m_plist.elements(index);
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!number(elements[i], false, member, message)) return false;
        m_refs[first + i] = member;
      }
      return true;
    }
    std::span<const PlistIndex> keys = m_plist.keys(index);
    std::span<const PlistIndex> values = m_plist.values(index);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!number(keys[i], true, member, message)) return false;
      m_refs[first + i] = member;
      if (!number(values[i], false, member, message)) return false;
      m_refs[first + keys.size() + i] = member;
    }
    return true;
  }

  bool encodeLeaf(PlistIndex index, std::vector<std::uint8_t>& out, std::string& message) const {
    const PlistNode& node = m_plist.node(index);
    switch (node.kind) {
      case PlistKind::boolean: out.push_back(node.boolean ? 0x09 : 0x08); return true;
      case PlistKind::integer: appendInteger(out, static_cast<std::uint64_t>(node.integer)); return true;
      case PlistKind::real: appendReal(out, 0x20, node.real, true); return true;
      case PlistKind::date: {
        double stored = 0;
        if (!dateValue(node.real, stored, message)) return false;
        appendReal(out, 0x30, stored, false);
        return true;
      }
      case PlistKind::uid:
        // An archive never has more than 32 bits of objects.
        if (node.uid > UINT32_MAX) {
          message = "an object reference beyond 32 bits cannot be written";
          return false;
        }
        out.push_back(static_cast<std::uint8_t>(0x80 | (bytesFor(node.uid) <= 2 ? bytesFor(node.uid) - 1 : 3)));
        appendBigEndian(out, node.uid, bytesFor(node.uid) <= 2 ? bytesFor(node.uid) : 4);
        return true;
      case PlistKind::data: {
        std::string_view bytes = m_plist.text(index);
        appendMarker(out, 0x40, bytes.size());
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
      }
      case PlistKind::string: {
        std::string_view text = m_plist.text(index);
        // The documents' earlier writer took texts as C strings; a NUL would have cut them short.
        if (text.find('\0') != std::string_view::npos) {
          message = "a text holds a NUL character, which a property list cannot store";
          return false;
        }
        if (!isValidUtf8(text)) {
          message = "a text is not valid UTF-8";
          return false;
        }
        if (!isAscii(text)) {
          appendUtf16(out, text);
          return true;
        }
        appendMarker(out, 0x50, text.size());
        out.insert(out.end(), text.begin(), text.end());
        return true;
      }
      case PlistKind::array:
      case PlistKind::dictionary: break;
    }
    message = "the property list holds a value of unknown kind";
    return false;
  }

  void writeObjects(std::vector<std::uint8_t>& bytes) const {
    const int refBytes = bytesFor(m_objects.size());
    std::vector<std::uint64_t> offsets;
    offsets.reserve(m_objects.size());
    bytes.assign({'b', 'p', 'l', 'i', 's', 't', '0', '0'});
    for (const Object& object : m_objects) {
      offsets.push_back(bytes.size());
      if (object.kind != PlistKind::array && object.kind != PlistKind::dictionary) {
        bytes.insert(bytes.end(), m_leafBytes.begin() + static_cast<std::ptrdiff_t>(object.first),
                     m_leafBytes.begin() + static_cast<std::ptrdiff_t>(object.first + object.count));
        continue;
      }
      bool dictionary = object.kind == PlistKind::dictionary;
      appendMarker(bytes, dictionary ? 0xD0 : 0xA0, object.count);
      std::size_t refs = (dictionary ? 2 : 1) * object.count;
      for (std::size_t i = 0; i < refs; ++i) appendBigEndian(bytes, m_refs[object.first + i], refBytes);
    }
    const std::uint64_t tableOffset = bytes.size();
    const int offsetBytes = bytesFor(tableOffset);
    for (std::uint64_t offset : offsets) appendBigEndian(bytes, offset, offsetBytes);
    bytes.insert(bytes.end(), 6, 0);  // unused, and the sort version
    bytes.push_back(static_cast<std::uint8_t>(offsetBytes));
    bytes.push_back(static_cast<std::uint8_t>(refBytes));
    appendBigEndian(bytes, m_objects.size(), 8);
    appendBigEndian(bytes, 0, 8);  // the top object is numbered first
    appendBigEndian(bytes, tableOffset, 8);
  }

  const PropertyList& m_plist;
  std::vector<Object> m_objects;
  std::vector<std::uint8_t> m_leafBytes;
  std::vector<std::uint32_t> m_refs;
  // The number of each leaf written, by kind and value; texts by the first node that holds them.
  FlatIndex m_strings, m_keys, m_data;
  std::unordered_map<std::uint64_t, std::uint32_t> m_integers, m_uids, m_reals, m_dates;
  std::vector<std::uint32_t> m_uidsByValue;
  std::uint32_t m_booleans[2] = {kUnnumbered, kUnnumbered};
  std::uint32_t m_neverStored = kUnnumbered;
  std::size_t m_written = 0;
};

}  // namespace

bool writeBinaryPropertyList(const PropertyList& plist, std::vector<std::uint8_t>& bytes, std::string& message) {
  if (plist.size() == 0) {
    message = "the property list is empty";
    return false;
  }
  std::vector<std::uint8_t> written;
  if (!BinaryPlistWriter(plist).write(written, message)) return false;
  bytes = std::move(written);
  return true;
}

}  // namespace tavlo::platform
