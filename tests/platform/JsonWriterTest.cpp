/*
 * Drives the writer through chained calls and compares the finished text byte by byte, line feeds
 * and indentation included. Plain values, the number grammar and ill-formed UTF-8 each get their
 * own test. The last one also hands the written document to a Python process, so the result does
 * not rest on the expected strings here alone.
 */
#include "platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace tavlo::platform {
namespace {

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
  // Filled containers indent by two spaces a level while the empty array stays on one line. The
  // decimals "18,2" and "" are not JSON numbers, so both come out as null and the array keeps its
  // five elements.
  EXPECT_EQ(json.finish(),
            "{\n"
            "  \"name\": \"a \\\"b\\\"\\\\\\t\\n\\u0001 é\",\n"
            "  \"empty\": [],\n"
            "  \"numbers\": [\n    -12,\n    18.2,\n    0.0000000001,\n    null,\n    null\n  ],\n"
            "  \"flags\": {\n    \"ok\": true,\n    \"none\": null\n  }\n"
            "}\n");
}

TEST(JsonWriter, PlainValuesKeepTheirOrderAndKinds) {
  const PlainValue value(PlainValue::Dictionary{
      {"z", "text"}, {"a", std::int64_t{1234567}}, {"list", PlainValue::Array{"x", std::int64_t{-1}}}});
  JsonWriter json;
  json.plain(value);
  EXPECT_EQ(json.finish(), "{\n  \"z\": \"text\",\n  \"a\": 1234567,\n  \"list\": [\n    \"x\",\n    -1\n  ]\n}\n");
  // Lookup goes by key, not position: "a" is the second entry. A missing key gives a null pointer,
  // so callers must test the result before dereferencing it.
  EXPECT_EQ(*value.find("a")->integer(), 1234567);
  EXPECT_EQ(value.find("missing"), nullptr);
}

TEST(JsonWriter, JsonNumberGrammar) {
  for (const char* good : {"0", "-0", "12", "18.2", "1e5", "1.5E-3", "-0.25"}) EXPECT_TRUE(isJsonNumber(good)) << good;
  for (const char* bad : {"", "-", "01", "1.", ".5", "1e", "18.2%", "nan", "inf", "+1", "1,5"})
    EXPECT_FALSE(isJsonNumber(bad)) << bad;
}

// Bytes that are not UTF-8, as keys and as values: each byte that begins no well-formed sequence
// becomes U+FFFD, and what is UTF-8 around it stays as it was.
TEST(JsonWriter, TextsThatAreNotUtf8StillMakeAJsonDocument) {
  struct Case {
    std::string text;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"Caf\xE9", "\"Caf\\ufffd\""},
      {"\xFF\xFE", "\"\\ufffd\\ufffd\""},
      {"cut \xE2\x82", "\"cut \\ufffd\\ufffd\""},
      {"\xC0\xAE overlong", "\"\\ufffd\\ufffd overlong\""},
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xC3\xA9\x80\xE2\x82\xAC", "\"\xC3\xA9\\ufffd\xE2\x82\xAC\""},
  };
  JsonWriter json;
  json.beginArray();
  for (const Case& c : cases) {
    JsonWriter one;
    one.string(c.text);
    EXPECT_EQ(one.finish(), c.written + "\n");
    // The same bytes serve as key and value, so both paths must replace them alike for the k == v
    // comparison below to hold.
    json.beginObject().key(c.text).string(c.text).endObject();
  }
  json.endArray();

  // An independent parser reads the document as strict UTF-8 JSON.
  const test::TempDir dir("tavlo-json");
  test::writeFile(dir / "texts.json", json.finish());
  const test::ProcessResult parsed =
      test::runProcess({"/usr/bin/python3", "-c",
                        "import json, sys\n"
                        "texts = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))\n"
                        "pairs = [item for t in texts for item in t.items()]\n"
                        "print(len(pairs), all(k == v for k, v in pairs), sum(k.count('\\ufffd') for k, _ in pairs))",
                        (dir / "texts.json").string()});
  EXPECT_EQ(parsed.exitCode, 0) << parsed.standardError;
  // Six objects of one pair each; the replacement characters in the keys add up as 1 + 2 + 2 + 2 +
  // 3 + 1 = 11.
  EXPECT_EQ(parsed.standardOutput, "6 True 11\n");
}

}  // namespace
}  // namespace tavlo::platform
