#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::platform {

// Bounds on a property list read from a file; a keyed archive of a large run stays far below them.
inline constexpr std::int64_t kMaxPropertyListMiB = 64;
inline constexpr std::size_t kMaxPropertyListBytes = std::size_t{kMaxPropertyListMiB} << 20;  // of input
inline constexpr std::size_t kMaxPropertyListNodes = std::size_t{4} << 20;     // values kept in memory
inline constexpr std::size_t kMaxPropertyListMembers = std::size_t{16} << 20;  // elements and entries of containers
inline constexpr int kMaxPropertyListNesting = 512;  // arrays and dictionaries inside each other

enum class PlistKind : std::uint8_t { boolean, integer, real, date, string, data, uid, array, dictionary };

// "a string", "an array", ... for messages.
std::string_view describePlistKind(PlistKind kind);

using PlistIndex = std::uint32_t;

// One value of a property list. Texts, data and the members of containers live in the list's
// shared storage, so a node stays small.
struct PlistNode {
  PlistKind kind = PlistKind::integer;
  std::size_t first = 0;  // string/data: offset into the text storage; array/dictionary: into the members
  std::size_t count = 0;  // string/data: bytes; array: elements; dictionary: entries
  union {
    bool boolean;
    std::int64_t integer;
    double real;  // also a date: seconds since 2001-01-01
    std::uint64_t uid;
  };
  PlistNode() : integer(0) {}
};

// A property list held as a table of nodes. Every container refers to its members by index;
// a member may be shared by several containers (binary property lists share equal values), and
// nothing is ever expanded into copies. Strings are valid UTF-8.
class PropertyList {
 public:
  PlistIndex addBoolean(bool value);
  PlistIndex addInteger(std::int64_t value);
  PlistIndex addReal(double value);
  PlistIndex addDate(double secondsSince2001);
  PlistIndex addUid(std::uint64_t value);
  PlistIndex addString(std::string_view text);  // the caller has checked the text is UTF-8
  PlistIndex addData(std::string_view bytes);
  // The members must exist already: a list is built from its leaves up.
  PlistIndex addArray(std::span<const PlistIndex> elements);
  PlistIndex addDictionary(std::span<const PlistIndex> keys, std::span<const PlistIndex> values);
  void setRoot(PlistIndex root) { m_root = root; }

  PlistIndex root() const { return m_root; }
  std::size_t size() const { return m_nodes.size(); }
  const PlistNode& node(PlistIndex index) const { return m_nodes[index]; }
  PlistKind kind(PlistIndex index) const { return m_nodes[index].kind; }
  // The text of a string or the bytes of data; empty for a node of another kind, as are the
  // members of a node that is no container.
  std::string_view text(PlistIndex index) const;
  std::span<const PlistIndex> elements(PlistIndex array) const;
  std::span<const PlistIndex> keys(PlistIndex dictionary) const;    // each a string
  std::span<const PlistIndex> values(PlistIndex dictionary) const;  // in the order of keys()
  // The value under `key` in a dictionary (the first one, should a key repeat).
  std::optional<PlistIndex> find(PlistIndex dictionary, std::string_view key) const;

 private:
  PlistIndex addNode(const PlistNode& node);

  std::vector<PlistNode> m_nodes;
  std::string m_texts;
  std::vector<PlistIndex> m_members;  // a dictionary stores its keys, then its values
  PlistIndex m_root = 0;
};

// Reads a binary ("bplist00") or XML property list. False with the reason when the bytes are
// neither, are damaged, or exceed the bounds above.
[[nodiscard]] bool readPropertyList(std::span<const std::uint8_t> bytes, PropertyList& plist, std::string& message);

// The list as a binary property list (BinaryPlistWriter.cpp), in time and memory linear in its
// size as written (a member shared in the table is written at each place). False when a text
// holds a NUL character or is not UTF-8, a UID needs more than 32 bits, or a date lies beyond
// 32 bits of seconds.
[[nodiscard]] bool writeBinaryPropertyList(const PropertyList& plist, std::vector<std::uint8_t>& bytes,
                                           std::string& message);

}  // namespace tavlo::platform
