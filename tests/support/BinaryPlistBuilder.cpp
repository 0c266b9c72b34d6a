/*
 * Builds binary property lists byte by byte, and keyed archives on top of them. Each value becomes
 * an object holding its encoded head plus the indexes of the objects it refers to; adding one
 * returns its index, which containers then take as a reference. Reference and offset widths depend
 * on the whole list, so they are settled only when the final bytes are built. The archive part
 * keeps a second numbering, the positions in "$objects", and hands those out as the uids that link
 * archived objects.
 */
#include "support/BinaryPlistBuilder.h"

#include <algorithm>
#include <bit>

namespace tavlo::test {

namespace {

// Smallest of the widths 1, 2, 4 and 8 that holds the value: 255 takes 1 byte, 256 takes 2.
std::size_t widthFor(std::uint64_t value) {
  if (value <= 0xFF) return 1;
  if (value <= 0xFFFF) return 2;
  if (value <= 0xFFFFFFFFu) return 4;
  return 8;
}

void appendBigEndian(std::string& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Exact only for powers of two, which is what widthFor yields: 4 bytes give 2.
std::uint8_t log2Width(std::size_t width) { return static_cast<std::uint8_t>(std::countr_zero(width)); }

// A marker whose low nibble holds a count, or 0xF and the count as a following integer.
std::string countedMarker(std::uint8_t type, std::uint64_t count) {
  std::string head;
  if (count < 15) {
    head.push_back(static_cast<char>((type << 4) | count));
  } else {
    head.push_back(static_cast<char>((type << 4) | 0x0F));
    // The count follows as a complete integer object, so an array of 15 starts AF 10 0F.
    std::size_t width = widthFor(count);
    head.push_back(static_cast<char>(0x10 | log2Width(width)));
    appendBigEndian(head, count, width);
  }
  return head;
}

}  // namespace

BinaryPlistBuilder::Ref BinaryPlistBuilder::add(Object object) {
  m_objects.push_back(std::move(object));
  return m_objects.size() - 1;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::integer(std::int64_t value) {
  // Shorter integers are read as unsigned in this format, so a negative value needs all 8 bytes to
  // keep its sign.
  std::size_t width = value < 0 ? 8 : widthFor(static_cast<std::uint64_t>(value));
  Object object;
  object.head.push_back(static_cast<char>(0x10 | log2Width(width)));
  appendBigEndian(object.head, static_cast<std::uint64_t>(value), width);
  return add(std::move(object));
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::real(double value) {
  Object object;
  object.head.push_back(static_cast<char>(0x23));
  appendBigEndian(object.head, std::bit_cast<std::uint64_t>(value), 8);
  return add(std::move(object));
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::boolean(bool value) { return raw(std::string(1, value ? '\x09' : '\x08')); }

BinaryPlistBuilder::Ref BinaryPlistBuilder::string(std::string_view ascii) {
  Object object;
  object.head = countedMarker(0x5, ascii.size());
  object.head.append(ascii);
  return add(std::move(object));
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::uid(std::uint64_t value) {
  std::size_t width = widthFor(value);
  Object object;
  // Unlike integers, a uid stores its width minus one, not the logarithm: 4 bytes give 0x83.
  object.head.push_back(static_cast<char>(0x80 | (width - 1)));
  appendBigEndian(object.head, value, width);
  return add(std::move(object));
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::array(std::vector<Ref> elements) {
  Object object;
  object.head = countedMarker(0xA, elements.size());
  object.refs = std::move(elements);
  return add(std::move(object));
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::dictionary(const std::vector<std::pair<Ref, Ref>>& entries) {
  Object object;
  object.head = countedMarker(0xD, entries.size());
  // All keys come before all values, so the references number twice the count in the marker.
  for (const auto& entry : entries) object.refs.push_back(entry.first);
  for (const auto& entry : entries) object.refs.push_back(entry.second);
  return add(std::move(object));
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::raw(std::string bytes) { return add(Object{std::move(bytes), {}}); }

void BinaryPlistBuilder::setArray(Ref object, std::vector<Ref> elements) {
  // Replacing the object in place keeps its index, so an array can be made to contain itself or
  // later objects. An unknown index throws. The braces evaluate left to right, so the size is read
  // before the elements are moved.
  m_objects.at(object) = Object{countedMarker(0xA, elements.size()), std::move(elements)};
}

std::string BinaryPlistBuilder::build(Ref top) const {
  // References beyond the last object count too, so that a deliberately dangling one is written
  // whole.
  std::uint64_t largestRef = m_objects.empty() ? 0 : m_objects.size() - 1;
  for (const Object& object : m_objects) {
    for (Ref ref : object.refs) largestRef = std::max(largestRef, ref);
  }
  std::size_t refSize = widthFor(largestRef);
  std::string out = "bplist00";
  std::vector<std::uint64_t> offsets;
  for (const Object& object : m_objects) {
    offsets.push_back(out.size());
    out += object.head;
    for (Ref ref : object.refs) appendBigEndian(out, ref, refSize);
  }
  std::uint64_t tableOffset = out.size();
  // The table starts after every object, so a width that holds its offset holds theirs.
  std::size_t offsetSize = widthFor(tableOffset);
  for (std::uint64_t offset : offsets) appendBigEndian(out, offset, offsetSize);
  // The trailer is 32 bytes: 6 zeros, the two widths, then three 8-byte numbers.
  out.append(6, '\0');
  out.push_back(static_cast<char>(offsetSize));
  out.push_back(static_cast<char>(refSize));
  appendBigEndian(out, m_objects.size(), 8);
  appendBigEndian(out, top, 8);
  appendBigEndian(out, tableOffset, 8);
  return out;
}

// "$null" takes position 0, so the first object added gets uid 1.
HandMadeArchive::HandMadeArchive() { m_objects.push_back(m_plist.string("$null")); }

std::uint64_t HandMadeArchive::add(Ref object) {
  m_objects.push_back(object);
  return m_objects.size() - 1;
}

std::uint64_t HandMadeArchive::addClass(std::string_view name, const std::vector<std::string>& chain) {
  std::vector<Ref> names;
  for (const std::string& each : chain) names.push_back(m_plist.string(each));
  Ref classes = m_plist.array(names);
  return add(m_plist.dictionary(
      {{m_plist.string("$classname"), m_plist.string(name)}, {m_plist.string("$classes"), classes}}));
}

std::uint64_t HandMadeArchive::addObject(std::uint64_t classUid,
                                         const std::vector<std::pair<std::string, Ref>>& values) {
  std::vector<std::pair<Ref, Ref>> entries{{m_plist.string("$class"), m_plist.uid(classUid)}};
  for (const auto& [key, value] : values) entries.emplace_back(m_plist.string(key), value);
  return add(m_plist.dictionary(entries));
}

std::string HandMadeArchive::build(std::uint64_t root) {
  // Captures the objects added so far; later additions need another build.
  Ref objects = m_plist.array(m_objects);
  Ref top = m_plist.dictionary({{m_plist.string("root"), m_plist.uid(root)}});
  Ref archive = m_plist.dictionary({{m_plist.string("$archiver"), m_plist.string("NSKeyedArchiver")},
                                    {m_plist.string("$version"), m_plist.integer(100000)},
                                    {m_plist.string("$top"), top},
                                    {m_plist.string("$objects"), objects}});
  return m_plist.build(archive);
}

}  // namespace tavlo::test
