#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tavlo::platform {

// A tree of texts, integers, lists and dictionaries with ordered keys: the kinds every
// property list and JSON document holds, for records a program keeps beside its own objects.
class PlainValue {
 public:
  using Array = std::vector<PlainValue>;
  using Dictionary = std::vector<std::pair<std::string, PlainValue>>;

  PlainValue() : m_value(Dictionary{}) {}
  PlainValue(std::string text) : m_value(std::move(text)) {}       // NOLINT: a text is a value
  PlainValue(const char* text) : m_value(std::string(text)) {}     // NOLINT
  PlainValue(std::int64_t number) : m_value(number) {}             // NOLINT
  PlainValue(Array elements) : m_value(std::move(elements)) {}     // NOLINT
  PlainValue(Dictionary entries) : m_value(std::move(entries)) {}  // NOLINT

  const std::string* text() const { return std::get_if<std::string>(&m_value); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&m_value); }
  const Array* array() const { return std::get_if<Array>(&m_value); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&m_value); }
  // The value under `key` of a dictionary; null for an absent key or a value of another kind.
  const PlainValue* find(std::string_view key) const;

  bool operator==(const PlainValue&) const = default;

 private:
  std::variant<std::string, std::int64_t, Array, Dictionary> m_value;
};

}  // namespace tavlo::platform
