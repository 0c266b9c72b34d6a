/*
 * Builds an HTML document in one growing string beside a stack of the tags still open. open()
 * writes a start tag and pushes its name, close() writes the end tag for the name on top and pops
 * it, and finish() unwinds what is left. Texts and attribute values pass through escapeHtml, which
 * walks its input one UTF-8 sequence at a time. Tag names, attribute names and the argument of
 * markup() go in as given, so they must already be valid markup.
 */
#include "report/HtmlWriter.h"

#include <set>

#include "platform/Utf8.h"

namespace tavlo::report {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The code point of a well-formed UTF-8 sequence.
char32_t codePointOf(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
  // Needs a well-formed sequence of one to four bytes, since the last case reads four. The lead
  // byte loses its length bits and each later byte gives six: C3 A9 becomes (3 << 6) | 0x29 =
  // 0xE9.
  switch (sequence.size()) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Controls and noncharacters, which an HTML document may not hold even as text.
bool forbiddenInHtml(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\r') return false;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c >= 0xFDD0 && c <= 0xFDEF) return true;
  // The last two code points of each plane: the mask drops the plane and the lowest bit, so
  // 0x1FFFE and 0x1FFFF both give 0xFFFE.
  return (c & 0xFFFE) == 0xFFFE;
}

const std::set<std::string, std::less<>> kBlocks = {"head",  "style", "section", "div", "table", "thead",
                                                    "tbody", "tr",    "h1",      "h2",  "h3",    "p",
                                                    "ul",    "li",    "svg",     "g",   "dl",    "figure"};

}  // namespace

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = platform::utf8SequenceLength(text, at);
    // Length 0 means no well-formed sequence starts here. One byte is then consumed, so the loop
    // advances and each such byte gets its own replacement character.
    if (length == 0) {
      out += kReplacementCharacter;
      ++at;
      continue;
    }
    const std::string_view sequence = text.substr(at, length);
    at += length;
    switch (const char32_t c = codePointOf(sequence)) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += forbiddenInHtml(c) ? kReplacementCharacter : sequence;
    }
  }
  return out;
}

void HtmlWriter::startTag(std::string_view tag, std::initializer_list<Attribute> attributes) {
  m_out += '<';
  m_out += tag;
  for (const Attribute& attribute : attributes) {
    if (attribute.value.empty()) continue;
    m_out += ' ';
    m_out += attribute.name;
    m_out += "=\"";
    m_out += escapeHtml(attribute.value);
    m_out += '"';
  }
}

HtmlWriter& HtmlWriter::open(std::string_view tag, std::initializer_list<Attribute> attributes) {
  startTag(tag, attributes);
  m_out += '>';
  m_open.emplace_back(tag);
  return *this;
}

HtmlWriter& HtmlWriter::close() {
  // A close() with nothing open writes nothing, so the output never gets an end tag without a
  // start.
  if (m_open.empty()) return *this;
  m_out += "</" + m_open.back() + ">";
  // A line end after each block, for a reader of the file itself; inside a paragraph or a
  // cell it would be a blank on the page.
  if (kBlocks.contains(m_open.back())) m_out += '\n';
  // Popped last, since the end tag and the block lookup above still read the name.
  m_open.pop_back();
  return *this;
}

HtmlWriter& HtmlWriter::text(std::string_view text) {
  m_out += escapeHtml(text);
  return *this;
}

HtmlWriter& HtmlWriter::element(std::string_view tag, std::string_view text,
                                std::initializer_list<Attribute> attributes) {
  return open(tag, attributes).text(text).close();
}

HtmlWriter& HtmlWriter::empty(std::string_view tag, std::initializer_list<Attribute> attributes) {
  // Nothing is pushed on m_open, so a close() after this would end the surrounding element.
  startTag(tag, attributes);
  m_out += "/>";
  return *this;
}

HtmlWriter& HtmlWriter::markup(std::string_view trusted) {
  m_out += trusted;
  return *this;
}

std::string HtmlWriter::finish() {
  while (!m_open.empty()) close();
  // Moves the string out, so the writer no longer holds the document afterwards.
  return std::move(m_out);
}

}  // namespace tavlo::report
