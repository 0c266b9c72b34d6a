/*
 * Checks escapeHtml and HtmlWriter against the exact text they must give for markup characters,
 * control characters, damaged UTF-8 and elements left open.
 */
#include <gtest/gtest.h>

#include <string>

#include "report/HtmlWriter.h"

namespace tavlo::report {
namespace {

TEST(EscapeHtml, MakesEveryTextSafeAsContentAndAsAttributeValue) {
  // U+FFFD in UTF-8. A cut sequence gets one for each of its bytes, so \xE2\x82 becomes two.
  const std::string replacement = "\xEF\xBF\xBD";
  // The NUL case passes its length because a string made from a plain literal would end at the
  // NUL. In new cases, a hex digit straight after a \x escape would be read as part of it.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"<&\"'>", "&lt;&amp;&quot;&#39;&gt;"},
      {"</td><script>x</script>", "&lt;/td&gt;&lt;script&gt;x&lt;/script&gt;"},
      {"&amp;", "&amp;amp;"},  // a reference in a name is text, not a reference
      {"Grüße \xF0\x9F\xA7\xAC", "Grüße \xF0\x9F\xA7\xAC"},
      {"tab\tline\ncarriage\r", "tab\tline\ncarriage\r"},
      {"bell\x07", "bell" + replacement},
      {std::string("nul\0end", 7), "nul" + replacement + "end"},
      {"delete\x7F", "delete" + replacement},
      {"next line\xC2\x85", "next line" + replacement},                   // a C1 control
      {"nonchar\xEF\xBF\xBE", "nonchar" + replacement},                   // U+FFFE
      {"nonchar\xEF\xB7\x90", "nonchar" + replacement},                   // U+FDD0
      {"plane\xF0\x9F\xBF\xBF", "plane" + replacement},                   // U+1FFFF
      {"latin1 \xE9t\xE9", "latin1 " + replacement + "t" + replacement},  // not UTF-8
      {"cut \xE2\x82", "cut " + replacement + replacement},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeHtml(c.text), c.expected) << c.text;
}

// The empty class attribute is left out of the tag, and finish() closes the span before the p, the
// reverse of the order in which they were opened.
TEST(HtmlWriter, EscapesTextsAndAttributesAndClosesWhatItOpened) {
  HtmlWriter html;
  html.markup("<!DOCTYPE html>");
  html.open("p", {{"title", "a\"><b onclick='x'>"}, {"class", ""}}).text("1 < 2 & 3").empty("br");
  html.element("a", "<i>", {{"href", "#patient-1"}});
  html.open("span");
  EXPECT_EQ(html.finish(),
            "<!DOCTYPE html><p title=\"a&quot;&gt;&lt;b onclick=&#39;x&#39;&gt;\">1 &lt; 2 &amp; 3<br/>"
            "<a href=\"#patient-1\">&lt;i&gt;</a><span></span></p>\n");
}

}  // namespace
}  // namespace tavlo::report
