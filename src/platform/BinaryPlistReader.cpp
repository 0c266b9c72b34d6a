/*
 * Turns the bytes of a binary property list into nodes of a PropertyList. The trailer is read
 * first, then the offset table is checked entry by entry, and the later steps index the file
 * without repeating those checks. From the top object the parser goes depth first with its own
 * stack: each object is decoded into a raw form that names its members by number, and becomes a
 * node once those members are nodes. Every check that fails leaves a message and ends the parse,
 * and the caller's list is replaced only after complete success.
 */
#include "platform/BinaryPlistReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/NumberFormat.h"

namespace tavlo::platform {

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

std::string hexByte(std::uint8_t byte) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

// Encodes one code point in one to four bytes, the lead byte telling how many follow. 0xE9 becomes
// C3 A9, and 0x20AC becomes E2 82 AC. Surrogates are not refused here, so decodeUtf16 replaces
// lone ones before it calls.
void appendUtf8(char32_t value, std::string& out) {
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (value >> 12)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (value >> 18)));
    out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

// One object as found in the file, its members still object numbers.
struct RawObject {
  PlistKind kind = PlistKind::integer;
  // Only the field that belongs to `kind` is set; for strings, data and containers the scalar
  // stays unused.
  PlistNode scalar;
  std::string text;                 // string (as UTF-8) or data
  std::vector<std::uint32_t> refs;  // array: elements; dictionary: keys, then values
};

// Parses one file, once: the counters and table positions are never reset. Methods that can fail
// return false after storing the message, so callers just pass the false on. It keeps references
// to the bytes, the list and the message, which must outlive it.
class BinaryPlistParser {
 public:
  BinaryPlistParser(std::span<const std::uint8_t> bytes, PropertyList& plist, std::string& message)
      : m_bytes(bytes), m_plist(plist), m_message(message) {}

  bool parse() {
    if (!readTrailer() || !checkOffsetTable()) return false;
    return buildFrom(m_top);
  }

 private:
  // What is known of an object already met. While `done` is false the object is still on the
  // stack, so meeting it again means a cycle; afterwards `node` is shared by every container that
  // refers to it.
  struct Visit {
    bool done = false;
    PlistIndex node = 0;
    int height = 0;
  };
  // An object whose members are being turned into nodes. `members` fills in the order of
  // `raw.refs`, and `height` counts the levels from this object down to its deepest member, 1 for
  // a scalar.
  struct Frame {
    std::uint64_t object;
    RawObject raw;
    std::size_t nextMember = 0;
    std::vector<PlistIndex> members;
    int height = 1;
  };

  bool fail(std::string message) {
    m_message = std::move(message);
    return false;
  }

  // Big-endian, so the bytes 01 02 give 258. The range is not checked here: callers must have done
  // so, and a width above 8 would lose the leading bytes.
  std::uint64_t readUnsigned(std::size_t at, std::size_t width) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | m_bytes[at + i];
    return value;
  }

  bool readTrailer() {
    if (m_bytes.size() > kMaxPropertyListBytes) return fail("it is larger than a property list may be");
    // The least possible file has the magic, one object byte, one offset byte and the trailer: 8 +
    // 1 + 1 + 32 = 42 bytes. The length is tested first, so that the comparison and the trailer
    // reads stay inside the buffer.
    if (m_bytes.size() < kMagic.size() + 1 + 1 + kTrailerSize ||
        std::memcmp(m_bytes.data(), kMagic.data(), kMagic.size()) != 0) {
      return fail("it is not a binary property list (\"bplist00\") of sufficient length");
    }
    std::size_t trailer = m_bytes.size() - kTrailerSize;
    m_offsetSize = m_bytes[trailer + 6];
    m_refSize = m_bytes[trailer + 7];
    std::uint64_t objectCount = readUnsigned(trailer + 8, 8);
    std::uint64_t top = readUnsigned(trailer + 16, 8);
    std::uint64_t tableOffset = readUnsigned(trailer + 24, 8);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8) {
      return fail("its trailer gives offset or reference sizes outside 1 to 8 bytes");
    }
    // The table must leave at least one byte for objects after the magic and may not begin inside
    // the trailer. The subtraction in the next check relies on this.
    if (tableOffset < kMagic.size() + 1 || tableOffset > trailer) {
      return fail("its trailer places the offset table outside the file");
    }
    // Dividing the room instead of multiplying the count keeps a huge count from overflowing. With
    // 20 bytes between table and trailer and 2-byte offsets, at most 10 objects fit.
    if (objectCount == 0 || objectCount > (trailer - tableOffset) / m_offsetSize) {
      return fail("its trailer gives an object count that does not fit the offset table");
    }
    if (top >= objectCount) return fail("its trailer names a top object beyond the object table");
    m_objectCount = objectCount;
    m_top = top;
    m_tableOffset = static_cast<std::size_t>(tableOffset);
    return true;
  }

  bool checkOffsetTable() {
    for (std::uint64_t object = 0; object < m_objectCount; ++object) {
      std::uint64_t offset = readUnsigned(m_tableOffset + object * m_offsetSize, m_offsetSize);
      // Object data lies between the magic and the table. Once this holds for all entries,
      // readObject can fetch any object's marker byte without a check of its own.
      if (offset < kMagic.size() || offset >= m_tableOffset) {
        return fail("the offset of object " + formatLong(static_cast<std::int64_t>(object)) +
                    " lies outside the object data");
      }
    }
    return true;
  }

  // Reads a length that is either in the marker's low nibble or in a following integer.
  bool readLength(std::uint8_t low, std::size_t& pos, std::uint64_t& length) {
    // Lengths 0 to 14 fit the nibble; 15 means that an integer object follows. After the marker
    // 0x5F, the bytes 11 01 00 give a length of 256, and `pos` moves on by 3 to the first content
    // byte.
    if (low != 0x0F) {
      length = low;
      return true;
    }
    if (pos >= m_tableOffset) return fail("an object's length runs past the object data");
    std::uint8_t marker = m_bytes[pos];
    std::size_t width = std::size_t{1} << (marker & 0x0F);
    // Only integers of 1, 2, 4 or 8 bytes are taken. `pos` is below the table offset here, so the
    // subtraction cannot wrap.
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3 || width > m_tableOffset - pos - 1) {
      return fail("an object's length is not a valid integer");
    }
    length = readUnsigned(pos + 1, width);
    pos += 1 + width;
    // This bound also lets a dictionary double its count without overflowing 64 bits.
    if (length > static_cast<std::uint64_t>(INT64_MAX)) return fail("an object's length is negative");
    return true;
  }

  // Takes `count` units of `unitSize` bytes at `pos`, checked against the object data.
  bool take(std::size_t pos, std::uint64_t count, std::size_t unitSize, std::string_view what) {
    // `pos` must not lie beyond the table offset, or the subtraction would wrap. The division
    // avoids overflow in `count * unitSize`, which is then small enough to charge.
    if (count > (m_tableOffset - pos) / unitSize) return fail(std::string(what) + " runs past the object data");
    return charge(count * unitSize);
  }

  // Well-formed objects do not overlap, so reading more than the file holds means objects
  // are laid over each other to multiply the work.
  bool charge(std::uint64_t bytes) {
    // The extra 1 stands for the marker byte, so objects without content cost something too. A
    // 1000-byte file may be charged up to 2064.
    m_work += bytes + 1;
    if (m_work > 2 * static_cast<std::uint64_t>(m_bytes.size()) + 64) {
      return fail("its objects overlap each other");
    }
    return true;
  }

  // Decodes the object without following its references. The marker's high nibble selects the type
  // and its low nibble a size or length; a `break` out of the switch leads to the unsupported type
  // message at the end.
  bool readObject(std::uint64_t object, RawObject& raw) {
    auto offset = static_cast<std::size_t>(readUnsigned(m_tableOffset + object * m_offsetSize, m_offsetSize));
    std::uint8_t marker = m_bytes[offset];
    auto low = static_cast<std::uint8_t>(marker & 0x0F);
    std::size_t pos = offset + 1;
    std::string where = " (object " + formatLong(static_cast<std::int64_t>(object)) + ")";
    switch (marker >> 4) {
      case 0x0:
        if (marker != 0x08 && marker != 0x09) break;
        raw.kind = PlistKind::boolean;
        raw.scalar.boolean = marker == 0x09;
        return charge(0);
      case 0x1: {
        if (low > 4) break;
        std::size_t width = std::size_t{1} << low;
        if (!take(pos, width, 1, "an integer" + where)) return false;
        raw.kind = PlistKind::integer;
        if (width == 16) {
          std::uint64_t high = readUnsigned(pos, 8);
          std::uint64_t value = readUnsigned(pos + 8, 8);
          // The upper half must be the sign extension of the lower: all zero bits for a value from
          // 0 up, all one bits for a negative one. Sixteen bytes of FF give -1, whereas 2^63 is
          // refused because it would turn negative.
          bool fits = (high == 0 && value <= static_cast<std::uint64_t>(INT64_MAX)) ||
                      (high == UINT64_MAX && value > static_cast<std::uint64_t>(INT64_MAX));
          if (!fits) return fail("an integer" + where + " does not fit 64 bits");
          raw.scalar.integer = static_cast<std::int64_t>(value);
        } else {
          // 1, 2 and 4 bytes are unsigned; 8 bytes are a signed (two's complement) value.
          raw.scalar.integer = static_cast<std::int64_t>(readUnsigned(pos, width));
        }
        return true;
      }
      case 0x2:
      case 0x3: {
        bool isDate = marker == 0x33;
        if (!isDate && (marker >> 4) == 0x3) break;
        if (low != 2 && low != 3) break;
        std::size_t width = std::size_t{1} << low;
        if (!take(pos, width, 1, "a number" + where)) return false;
        std::uint64_t bits = readUnsigned(pos, width);
        raw.kind = isDate ? PlistKind::date : PlistKind::real;
        // The bits are reinterpreted, not converted: 3F 80 00 00 is the float 1.0, which is then
        // widened to double. Dates take the same path and keep their number as stored.
        raw.scalar.real = width == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)))
                                     : std::bit_cast<double>(bits);
        return true;
      }
      case 0x4:
      case 0x5: {
        std::uint64_t length = 0;
        if (!readLength(low, pos, length) || !take(pos, length, 1, "a text or data" + where)) return false;
        raw.kind = (marker >> 4) == 0x4 ? PlistKind::data : PlistKind::string;
        raw.text.assign(reinterpret_cast<const char*>(m_bytes.data() + pos), static_cast<std::size_t>(length));
        // The text is passed on as UTF-8 without conversion, which is right only for bytes below
        // 0x80.
        if (raw.kind == PlistKind::string && std::any_of(raw.text.begin(), raw.text.end(), [](char c) {
              return static_cast<unsigned char>(c) >= 0x80;
            })) {
          return fail("a string marked as ASCII" + where + " holds other characters");
        }
        return true;
      }
      case 0x6: {
        std::uint64_t length = 0;
        if (!readLength(low, pos, length) || !take(pos, length, 2, "a text" + where)) return false;
        raw.kind = PlistKind::string;
        decodeUtf16(pos, static_cast<std::size_t>(length), raw.text);
        return true;
      }
      case 0x8: {
        std::size_t width = std::size_t{low} + 1;
        if (width > 8) break;
        if (!take(pos, width, 1, "an object reference" + where)) return false;
        raw.kind = PlistKind::uid;
        raw.scalar.uid = readUnsigned(pos, width);
        return true;
      }
      case 0xA:
      case 0xD: {
        bool isDictionary = (marker >> 4) == 0xD;
        std::uint64_t count = 0;
        if (!readLength(low, pos, count)) return false;
        std::uint64_t refCount = isDictionary ? count * 2 : count;
        // Bounds the count by the size of the object data before the references are measured and
        // the vector is sized.
        if (count > m_tableOffset) return fail("a container" + where + " runs past the object data");
        if (!take(pos, refCount, m_refSize, "a container" + where)) return false;
        // The total runs over all containers, so many medium ones are limited just as one large
        // one is.
        m_memberCount += refCount;
        if (m_memberCount > kMaxPropertyListMembers) return fail("it holds more values than a document may have");
        raw.kind = isDictionary ? PlistKind::dictionary : PlistKind::array;
        raw.refs.resize(static_cast<std::size_t>(refCount));
        for (std::size_t i = 0; i < raw.refs.size(); ++i) {
          std::uint64_t ref = readUnsigned(pos + i * m_refSize, m_refSize);
          // Checked here so that buildFrom can look up any member in the offset table directly.
          if (ref >= m_objectCount) {
            return fail("a container" + where + " refers to object " + formatLong(static_cast<std::int64_t>(ref)) +
                        " of " + formatLong(static_cast<std::int64_t>(m_objectCount)));
          }
          raw.refs[i] = static_cast<std::uint32_t>(ref);  // the object count is below the file size
        }
        return true;
      }
      default: break;
    }
    return fail("object " + formatLong(static_cast<std::int64_t>(object)) + " has the unsupported type " +
                hexByte(marker));
  }

  void decodeUtf16(std::size_t pos, std::size_t units, std::string& out) const {
    // A lower bound, as each unit yields at least one byte; longer text makes the string grow.
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
      auto unit = static_cast<char32_t>(readUnsigned(pos + 2 * i, 2));
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
        auto next = static_cast<char32_t>(readUnsigned(pos + 2 * (i + 1), 2));
        if (next >= 0xDC00 && next <= 0xDFFF) {
          // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98
          // 80. The second unit is then skipped.
          appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), out);
          ++i;
          continue;
        }
      }
      if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;  // a lone surrogate has no UTF-8 form
      appendUtf8(unit, out);
    }
  }

  PlistIndex addNode(const RawObject& raw, const std::vector<PlistIndex>& members) {
    switch (raw.kind) {
      case PlistKind::boolean: return m_plist.addBoolean(raw.scalar.boolean);
      case PlistKind::integer: return m_plist.addInteger(raw.scalar.integer);
      case PlistKind::real: return m_plist.addReal(raw.scalar.real);
      case PlistKind::date: return m_plist.addDate(raw.scalar.real);
      case PlistKind::uid: return m_plist.addUid(raw.scalar.uid);
      case PlistKind::string: return m_plist.addString(raw.text);
      case PlistKind::data: return m_plist.addData(raw.text);
      case PlistKind::array: return m_plist.addArray(members);
      case PlistKind::dictionary: {
        // Two pairs arrive as key, key, value, value, so the first half holds the keys and the
        // value of key i stands at half + i.
        std::span<const PlistIndex> all(members);
        std::size_t half = all.size() / 2;
        return m_plist.addDictionary(all.first(half), all.subspan(half));
      }
    }
    return 0;
  }

  // Depth first from the top object, without recursion: a member is read when first met and
  // turned into a node once all of its own members are nodes.
  bool buildFrom(std::uint64_t top) {
    std::vector<Frame> stack;
    std::unordered_map<std::uint64_t, Visit> visits;
    auto open = [&](std::uint64_t object) {
      // The stack holds the path from the top object, so its size is the current depth. Scalars
      // take a level as well.
      if (stack.size() >= static_cast<std::size_t>(kMaxPropertyListNesting)) {
        return fail("it nests containers deeper than " + formatLong(kMaxPropertyListNesting) + " levels");
      }
      Frame frame{object, {}, 0, {}, 1};
      if (!readObject(object, frame.raw)) return false;
      frame.members.reserve(frame.raw.refs.size());
      // Entered before any member is looked at, so that a reference back to this object is found
      // as not done.
      visits.emplace(object, Visit{});
      stack.push_back(std::move(frame));
      return true;
    };
    if (!open(top)) return false;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.nextMember < frame.raw.refs.size()) {
        std::uint32_t member = frame.raw.refs[frame.nextMember++];
        auto found = visits.find(member);
        if (found == visits.end()) {
          // Opening pushes onto the stack and may move its frames, so `frame` must not be used
          // after this; the loop fetches it anew. The member adds itself to its parent when it is
          // finished.
          if (!open(member)) return false;
          continue;
        }
        if (!found->second.done) return fail("a container contains itself");
        frame.members.push_back(found->second.node);
        frame.height = std::max(frame.height, found->second.height + 1);
        // A shared member is not opened again, so the stack size says nothing of the levels below
        // it. Its stored height does: a member of height 3 makes this container at least 4 high.
        if (frame.height > kMaxPropertyListNesting) {
          return fail("it nests containers deeper than " + formatLong(kMaxPropertyListNesting) + " levels");
        }
        continue;
      }
      if (frame.raw.kind == PlistKind::dictionary) {
        for (std::size_t i = 0; i < frame.members.size() / 2; ++i) {
          if (m_plist.kind(frame.members[i]) != PlistKind::string) return fail("a dictionary key is not a string");
        }
      }
      if (m_plist.size() >= kMaxPropertyListNodes) return fail("it holds more values than a document may have");
      PlistIndex node = addNode(frame.raw, frame.members);
      // Recorded before the pop, which destroys `frame`. The map entry stays valid, so `visit` can
      // still be read for the parent.
      Visit& visit = visits[frame.object];
      visit = Visit{true, node, frame.height};
      stack.pop_back();
      if (!stack.empty()) {
        Frame& parent = stack.back();
        parent.members.push_back(node);
        parent.height = std::max(parent.height, visit.height + 1);
        if (parent.height > kMaxPropertyListNesting) {
          return fail("it nests containers deeper than " + formatLong(kMaxPropertyListNesting) + " levels");
        }
      }
    }
    m_plist.setRoot(visits[top].node);
    return true;
  }

  std::span<const std::uint8_t> m_bytes;
  PropertyList& m_plist;
  std::string& m_message;
  std::size_t m_offsetSize = 0;
  std::size_t m_refSize = 0;
  std::uint64_t m_objectCount = 0;
  std::uint64_t m_top = 0;
  std::size_t m_tableOffset = 0;
  // Bytes read so far plus one per object, limited by charge().
  std::uint64_t m_work = 0;
  std::uint64_t m_memberCount = 0;
};

}  // namespace

// Tests the prefix without the version digits, so "bplist01" passes here and is then refused by
// the parser.
bool looksLikeBinaryPropertyList(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view prefix = "bplist";
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

bool readBinaryPropertyList(std::span<const std::uint8_t> bytes, PropertyList& plist, std::string& message) {
  // Parsing into a local list keeps a half-built result away from the caller: on failure `plist`
  // is unchanged and only `message` is set.
  PropertyList result;
  if (!BinaryPlistParser(bytes, result, message).parse()) return false;
  plist = std::move(result);
  return true;
}

}  // namespace tavlo::platform
