/*
 * Checks the exact text the JSON writer produces, down to the two-space indent and the final
 * newline, and the rule for what counts as a JSON number. Calls are chained in document order,
 * each key directly before its value, and finish returns the text.
 */
#include "platform/JsonWriter.h"

#include <gtest/gtest.h>

namespace tavlo::platform {
namespace {

// Decimals arrive as text and keep their digits, so 0.0000000001 does not turn into an exponent.
// Text that is no JSON number, such as 18,2 or an empty one, becomes null, which keeps the
// document valid.
TEST(JsonWriter, NestedContainersEscapedTextsAndNumbers) {
  JsonWriter json;
  json.beginObject()
      .key("name")
      .string("a \"b\"\\\t\n\x01 é")
      .key("empty")
      .beginArray()
      .endArray()
      .key("numbers")
      .beginArray()
      .integer(-12)
      .decimal("18.2")
      .decimal("0.0000000001")
      .decimal("18,2")
      .decimal("")
      .endArray()
      .key("flags")
      .beginObject()
      .key("ok")
      .boolean(true)
      .key("none")
      .null()
      .endObject()
      .endObject();
  EXPECT_EQ(json.finish(),
            "{\n"
            "  \"name\": \"a \\\"b\\\"\\\\\\t\\n\\u0001 é\",\n"
            "  \"empty\": [],\n"
            "  \"numbers\": [\n    -12,\n    18.2,\n    0.0000000001,\n    null,\n    null\n  ],\n"
            "  \"flags\": {\n    \"ok\": true,\n    \"none\": null\n  }\n"
            "}\n");
}

// The key z stays ahead of a: dictionaries keep insertion order.
TEST(JsonWriter, PlainValuesKeepTheirOrderAndKinds) {
  const PlainValue value(PlainValue::Dictionary{
      {"z", "text"}, {"a", std::int64_t{1234567}}, {"list", PlainValue::Array{"x", std::int64_t{-1}}}});
  JsonWriter json;
  json.plain(value);
  EXPECT_EQ(json.finish(), "{\n  \"z\": \"text\",\n  \"a\": 1234567,\n  \"list\": [\n    \"x\",\n    -1\n  ]\n}\n");
  EXPECT_EQ(*value.find("a")->integer(), 1234567);
  EXPECT_EQ(value.find("missing"), nullptr);
}

TEST(JsonWriter, JsonNumberGrammar) {
  for (const char* good : {"0", "-0", "12", "18.2", "1e5", "1.5E-3", "-0.25"}) EXPECT_TRUE(isJsonNumber(good)) << good;
  for (const char* bad : {"", "-", "01", "1.", ".5", "1e", "18.2%", "nan", "inf", "+1", "1,5"})
    EXPECT_FALSE(isJsonNumber(bad)) << bad;
}

}  // namespace
}  // namespace tavlo::platform
