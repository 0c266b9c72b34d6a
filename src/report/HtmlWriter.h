#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::report {

// `text` as HTML text or attribute value: & < > " ' as character references, and every byte
// that is not well-formed UTF-8 and every character HTML forbids in a document (controls other
// than tab, line feed and carriage return, noncharacters) as U+FFFD, so that a file name or a
// message read from a file can neither end an element nor make the document invalid.
std::string escapeHtml(std::string_view text);

// An attribute of an element; its value is escaped when written, and an attribute with the empty
// value is left out (a cell without a status class has no class at all).
struct Attribute {
  std::string_view name;
  std::string value;
};

// Writes an HTML document, and SVG inside it, element by element: every text and attribute value
// goes through escapeHtml, and close() closes the element opened last, so that the elements
// nest as they were opened.
class HtmlWriter {
 public:
  HtmlWriter& open(std::string_view tag, std::initializer_list<Attribute> attributes = {});
  HtmlWriter& close();
  HtmlWriter& text(std::string_view text);
  // open(), text(), close().
  HtmlWriter& element(std::string_view tag, std::string_view text, std::initializer_list<Attribute> attributes = {});
  // An element without content: "<tag .../>", for a void HTML element or an SVG shape.
  HtmlWriter& empty(std::string_view tag, std::initializer_list<Attribute> attributes = {});
  // Markup of the program's own, written as it is: never a text that came from a file.
  HtmlWriter& markup(std::string_view trusted);
  // The document, every element still open closed.
  std::string finish();

 private:
  void startTag(std::string_view tag, std::initializer_list<Attribute> attributes);

  std::string m_out;
  std::vector<std::string> m_open;
};

}  // namespace tavlo::report
