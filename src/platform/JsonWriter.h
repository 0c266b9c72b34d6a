#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlainValue.h"

namespace tavlo::platform {

// Writes one JSON document, two blanks of indentation per level, one member or element a line.
// Numbers are written as the C locale writes them, whatever the process's locale. The caller
// pairs every begin with its end and gives each member of an object its key first.
class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);
  JsonWriter& string(std::string_view text);
  JsonWriter& integer(std::int64_t value);
  // A decimal number given as text ("18.2", "0.0000000001"); null when the text is none.
  JsonWriter& decimal(std::string_view text);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  JsonWriter& plain(const PlainValue& value);

  // The document, ended by a line feed.
  std::string finish() const { return m_out + "\n"; }

 private:
  void beforeValue();
  void close(char bracket);

  std::string m_out;
  // Per open container: whether it has a member yet.
  std::vector<bool> m_hasMember;
  bool m_afterKey = false;
};

// Whether `text` is a JSON number (an optional minus, digits without a leading zero, an optional
// fraction and exponent).
bool isJsonNumber(std::string_view text);

}  // namespace tavlo::platform
