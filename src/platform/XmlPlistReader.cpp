/*
 * Turns the bytes of an XML property list into a PropertyList in three stages: cheap refusals by
 * size and content, a check of the tag structure, then libplist's parse and a copy of its tree.
 * The structure check comes before the parser, so nesting and element count are limited before
 * libplist builds anything. The copy applies its own limits on values and members and refuses text
 * that is not UTF-8. Each stage reports failure by returning false with the reason in `message`,
 * and the caller's list is replaced only when all stages succeed.
 */
#include "platform/XmlPlistReader.h"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/NumberFormat.h"
#include "platform/Utf8.h"

namespace tavlo::platform {

namespace {

// Any byte from 0x80 up counts as part of a name, so names in other scripts are compared byte by
// byte without being decoded.
bool isNameChar(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Makes one pass over the text, from one '<' to the next; character data between tags is not
// looked at. Each handler gets `pos` at its '<' and, on success, leaves it just past the
// construct, which is what moves the loop in check() forward.
class XmlShapeChecker {
 public:
  XmlShapeChecker(std::string_view xml, std::string& message) : m_xml(xml), m_message(message) {}

  bool check() {
    std::size_t pos = 0;
    while ((pos = m_xml.find('<', pos)) != std::string_view::npos) {
      std::string_view rest = m_xml.substr(pos);
      // The order matters: comments and CDATA sections also begin with "<!", so they must be
      // tested before the general declaration. A '<' inside either is passed over rather than
      // taken for a tag.
      bool ok = rest.starts_with("<!--")        ? skipPast(pos, "-->", "comment")
                : rest.starts_with("<![CDATA[") ? skipPast(pos, "]]>", "CDATA section")
                : rest.starts_with("<?")        ? skipPast(pos, "?>", "processing instruction")
                : rest.starts_with("<!")        ? skipDeclaration(pos)
                : rest.starts_with("</")        ? endTag(pos)
                                                : startTag(pos);
      if (!ok) return false;
    }
    // The back of m_open is the innermost open element, so that is the one the message names.
    if (!m_open.empty()) return fail("the element <" + std::string(m_open.back()) + "> is never closed");
    return true;
  }

 private:
  bool fail(std::string message) {
    m_message = "it is not a well-formed XML property list: " + std::move(message);
    return false;
  }

  bool skipPast(std::size_t& pos, std::string_view end, std::string_view what) {
    std::size_t found = m_xml.find(end, pos + 2);
    if (found == std::string_view::npos) return fail("a " + std::string(what) + " is never closed");
    pos = found + end.size();
    return true;
  }

  // <!DOCTYPE ...>: an internal subset ("[...]") could declare entities, and parsers do not
  // agree on where it ends, so none is accepted.
  bool skipDeclaration(std::size_t& pos) {
    std::size_t end = findTagEnd(pos + 2);
    if (end == std::string_view::npos) return fail("a declaration is never closed");
    // With an internal subset, the '>' found may belong to a declaration inside it. The opening
    // '[' comes before that, so the refusal does not depend on finding the subset's real end.
    if (m_xml.substr(pos, end - pos).find('[') != std::string_view::npos) {
      return fail("a document type with an internal subset is not accepted");
    }
    pos = end + 1;
    return true;
  }

  // The position of the '>' that ends the tag beginning at `from`, skipping quoted values.
  std::size_t findTagEnd(std::size_t from) const {
    char quote = 0;
    for (std::size_t i = from; i < m_xml.size(); ++i) {
      char c = m_xml[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      }
    }
    return std::string_view::npos;
  }

  std::string_view nameAt(std::size_t from) const {
    std::size_t end = from;
    while (end < m_xml.size() && isNameChar(m_xml[end])) ++end;
    return m_xml.substr(from, end - from);
  }

  bool startTag(std::size_t& pos) {
    std::string_view name = nameAt(pos + 1);
    if (name.empty()) return fail("a '<' does not begin a tag");
    std::size_t end = findTagEnd(pos + 1);
    if (end == std::string_view::npos) return fail("the tag <" + std::string(name) + "> is never closed");
    // Self-closing elements count here too, though they never enter m_open and so add nothing to
    // the depth.
    if (++m_elements > kMaxPropertyListNodes) return fail("it has more elements than a document may have");
    if (m_xml[end - 1] != '/') {
      m_open.push_back(name);
      // Tested after the push, so the limit includes the new element: were kMaxPropertyListNesting
      // 10, twelve open elements would pass and the thirteenth would fail.
      if (m_open.size() > static_cast<std::size_t>(kMaxPropertyListNesting) + 2) {
        return fail("its elements nest deeper than " + formatLong(kMaxPropertyListNesting) + " levels");
      }
    }
    pos = end + 1;
    return true;
  }

  bool endTag(std::size_t& pos) {
    std::string_view name = nameAt(pos + 2);
    std::size_t end = pos + 2 + name.size();
    while (end < m_xml.size() && isSpace(m_xml[end])) ++end;
    // Only white space may stand between the name and the '>'. The bounds test must come before
    // the character is read, as the text may end right after the name.
    if (name.empty() || end >= m_xml.size() || m_xml[end] != '>') return fail("an end tag is malformed");
    // An end tag may close only the innermost open element, so overlapping elements are refused,
    // as is an end tag with nothing open.
    if (m_open.empty() || m_open.back() != name) {
      return fail("the end tag </" + std::string(name) + "> does not match the element it closes");
    }
    m_open.pop_back();
    pos = end + 1;
    return true;
  }

  std::string_view m_xml;
  std::string& m_message;
  // The names of the open elements, outermost first. They are views into m_xml, so the text must
  // outlive the checker.
  std::vector<std::string_view> m_open;
  std::size_t m_elements = 0;
};

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// Copies libplist's tree into the node table, leaves first.
class LibplistConverter {
 public:
  LibplistConverter(PropertyList& plist, std::string& message) : m_plist(plist), m_message(message) {}

  // Sets `index` only on success. It calls itself through convertArray and convertDictionary, one
  // level deeper for each nested container; the nesting limit checked before parsing keeps that
  // recursion shallow.
  bool convert(plist_t node, PlistIndex& index) {
    if (m_plist.size() >= kMaxPropertyListNodes) return fail("it holds more values than a document may have");
    switch (plist_get_node_type(node)) {
      case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        index = m_plist.addBoolean(value != 0);
        return true;
      }
      case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The cast keeps the 64 bits as they are, so a value with all bits set becomes -1.
        index = m_plist.addInteger(static_cast<std::int64_t>(value));
        return true;
      }
      case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        index = m_plist.addReal(value);
        return true;
      }
      case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        // Seconds and microseconds join into one number: 5 and 250000 give 5.25.
        index = m_plist.addDate(seconds + micros / 1e6);
        return true;
      }
      case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        index = m_plist.addUid(value);
        return true;
      }
      case PLIST_STRING: {
        std::uint64_t length = 0;
        // This pointer leads into the node itself and must not be freed, unlike the key that the
        // dictionary iterator hands out.
        const char* text = plist_get_string_ptr(node, &length);
        return addText(std::string_view(text, static_cast<std::size_t>(length)), index);
      }
      case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        index = m_plist.addData(std::string_view(bytes, static_cast<std::size_t>(length)));
        return true;
      }
      case PLIST_ARRAY: return convertArray(node, index);
      case PLIST_DICT: return convertDictionary(node, index);
      default: return fail("it holds a value of a kind a property list does not have");
    }
  }

 private:
  bool fail(std::string message) {
    m_message = std::move(message);
    return false;
  }

  bool addText(std::string_view text, PlistIndex& index) {
    if (!isValidUtf8(text)) return fail("it holds a text that is not UTF-8");
    index = m_plist.addString(text);
    return true;
  }

  // m_members runs over the whole document, not one container, so many small containers reach the
  // limit just as one large one does.
  bool countMembers(std::size_t count) {
    m_members += count;
    return m_members <= kMaxPropertyListMembers || fail("it holds more values than a document may have");
  }

  bool convertArray(plist_t node, PlistIndex& index) {
    std::vector<PlistIndex> elements;
    plist_array_iter iter = nullptr;
    plist_array_new_iter(node, &iter);
    // libplist allocates the iterator and leaves it to the caller to free; the owner does so on
    // the early returns as well.
    std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
    plist_t item = nullptr;
    for (plist_array_next_item(node, iter, &item); item != nullptr; plist_array_next_item(node, iter, &item)) {
      PlistIndex element = 0;
      // Children go into the table before their container, because addArray needs their indices.
      if (!convert(item, element)) return false;
      elements.push_back(element);
    }
    if (!countMembers(elements.size())) return false;
    index = m_plist.addArray(elements);
    return true;
  }

  bool convertDictionary(plist_t node, PlistIndex& index) {
    std::vector<PlistIndex> keys;
    std::vector<PlistIndex> values;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
    while (true) {
      char* rawKey = nullptr;
      plist_t item = nullptr;
      plist_dict_next_item(node, iter, &rawKey, &item);
      // Each key is a copy that the caller must free, so it gets an owner before any exit from the
      // loop. The item still belongs to the tree and is not freed here.
      std::unique_ptr<char, decltype(&std::free)> keyOwner(rawKey, &std::free);
      if (item == nullptr) break;
      std::string_view key = rawKey != nullptr ? std::string_view(rawKey) : std::string_view();
      // All the conditions are needed: a dictionary with this key and a second one, or with a
      // value that is not an unsigned integer, is kept as an ordinary dictionary.
      if (keys.empty() && key == "CF$UID" && plist_dict_get_size(node) == 1 &&
          plist_get_node_type(item) == PLIST_UINT) {
        std::uint64_t value = 0;
        plist_get_uint_val(item, &value);
        index = m_plist.addUid(value);
        return true;
      }
      PlistIndex keyIndex = 0;
      PlistIndex valueIndex = 0;
      if (!addText(key, keyIndex) || !convert(item, valueIndex)) return false;
      keys.push_back(keyIndex);
      values.push_back(valueIndex);
    }
    // Keys and values both count, so three entries add 6.
    if (!countMembers(2 * keys.size())) return false;
    index = m_plist.addDictionary(keys, values);
    return true;
  }

  PropertyList& m_plist;
  std::string& m_message;
  std::size_t m_members = 0;
};

}  // namespace

bool checkXmlShape(std::string_view xml, std::string& message) { return XmlShapeChecker(xml, message).check(); }

bool readXmlPropertyList(std::span<const std::uint8_t> bytes, PropertyList& plist, std::string& message) {
  std::string_view xml(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (bytes.size() > kMaxPropertyListBytes) {
    message = "it is larger than a property list may be";
    return false;
  }
  // A quick test that gives binary or unrelated data a fitting message; finding the text does not
  // yet show that it is the root element.
  if (xml.find("<plist") == std::string_view::npos) {
    message = "it is neither a binary nor an XML property list";
    return false;
  }
  if (!checkXmlShape(xml, message)) return false;
  plist_t parsed = nullptr;
  plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &parsed);
  // Success is judged by the tree pointer, which is why it starts out null.
  if (parsed == nullptr) {
    message = "it is not a readable XML property list";
    return false;
  }
  std::unique_ptr<void, PlistDeleter> owner(parsed);
  // Built apart from the caller's `plist`, which therefore stays unchanged when the conversion
  // fails halfway.
  PropertyList result;
  PlistIndex root = 0;
  if (!LibplistConverter(result, message).convert(parsed, root)) return false;
  result.setRoot(root);
  plist = std::move(result);
  return true;
}

}  // namespace tavlo::platform
