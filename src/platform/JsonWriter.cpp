/*
 * Builds an indented JSON text in one string, piece by piece as the calls come in. Each value and
 * each key first passes through beforeValue, which writes the comma, line break and indentation
 * due at that place. It works from a stack with one flag per open container, and from m_afterKey,
 * which keeps a value on the line of its key.
 */
#include "platform/JsonWriter.h"

#include "platform/NumberFormat.h"
#include "platform/Utf8.h"

namespace tavlo::platform {

namespace {

// A JSON text is UTF-8. Texts are checked where they enter the program; a byte that still
// begins no well-formed sequence is written as U+FFFD, so that the document stays JSON.
void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    // A length of 0 replaces just this one byte, and the scan resumes at the next, so intact text
    // after it is kept.
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    const char c = text[i++];
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Each part moves i on, and the text passes only if i reaches its end. "01" fails there, as the
// zero stands alone and the 1 is left over; "1." and "-" fail earlier for want of a digit.
bool isJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

// In an outermost object the first key gets a line break and two blanks, the second a comma before
// them. A value after its key gets nothing, as the key has had them already.
void JsonWriter::beforeValue() {
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (m_hasMember.empty()) return;
  if (m_hasMember.back()) m_out += ',';
  m_hasMember.back() = true;
  m_out += '\n';
  m_out.append(2 * m_hasMember.size(), ' ');
}

// Needs an open container. The indentation is taken after the pop, so the bracket stands one level
// further out than the members; an empty container closes on the same line, as {}.
void JsonWriter::close(char bracket) {
  const bool hadMember = m_hasMember.back();
  m_hasMember.pop_back();
  if (hadMember) {
    m_out += '\n';
    m_out.append(2 * m_hasMember.size(), ' ');
  }
  m_out += bracket;
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  m_out += '{';
  m_hasMember.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  close('}');
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  m_out += '[';
  m_hasMember.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  close(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  beforeValue();
  appendEscaped(m_out, name);
  m_out += ": ";
  m_afterKey = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  beforeValue();
  appendEscaped(m_out, text);
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  beforeValue();
  m_out += formatLong(value);
  return *this;
}

JsonWriter& JsonWriter::decimal(std::string_view text) {
  // Tested before beforeValue, because null() calls that too: in an array a second call would
  // write a second comma.
  if (!isJsonNumber(text)) return null();
  beforeValue();
  m_out += text;
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  beforeValue();
  m_out += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  m_out += "null";
  return *this;
}

// Recurses once per level of nesting; a value that is no text, integer or array is taken to be a
// dictionary.
JsonWriter& JsonWriter::plain(const PlainValue& value) {
  if (const std::string* text = value.text()) return string(*text);
  if (const std::int64_t* number = value.integer()) return integer(*number);
  if (const PlainValue::Array* elements = value.array()) {
    beginArray();
    for (const PlainValue& element : *elements) plain(element);
    return endArray();
  }
  beginObject();
  for (const auto& [name, member] : *value.dictionary()) key(name).plain(member);
  return endObject();
}

}  // namespace tavlo::platform
