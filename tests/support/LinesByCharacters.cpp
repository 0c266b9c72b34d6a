/*
 * Splits text into lines or chunks by stepping an index over single characters, slowly but
 * plainly. Both functions carry the position from one piece to the next in a local variable.
 */
#include "support/LinesByCharacters.h"

namespace tavlo::test {

std::vector<std::string> linesByCharacters(const std::string& text, std::size_t limit) {
  std::vector<std::string> answers;
  std::size_t pos = 0;
  for (;;) {
    std::string line;
    for (;;) {
      if (pos == text.size()) {  // the end of the text ends the line
        if (!line.empty()) answers.push_back(line);
        return answers;
      }
      const char c = text[pos++];
      if (c == '\n') break;
      if (c == '\r') {
        // Going round again reaches the end check above, so "a\r" gives "a" and "\r" alone gives
        // nothing.
        if (pos == text.size()) continue;  // as at the end of the text
        if (text[pos] == '\n') ++pos;
        break;
      }
      line += c;
      if (line.size() == limit) {
        line = "<none:" + line + ">";
        break;
      }
    }
    answers.push_back(line);
  }
}

std::vector<std::string> chunksByCharacters(const std::string& text, std::size_t lines, std::size_t limit) {
  std::vector<std::string> chunks;
  std::size_t pos = 0;
  do {
    const std::size_t start = pos;
    std::size_t found = 0;
    std::size_t length = 0;
    while (found < lines && length < limit && pos < text.size()) {
      const char c = text[pos++];
      if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
      if (c == '\n' || c == '\r') {
        ++found;
        length = 0;
      } else {
        ++length;
      }
    }
    chunks.push_back(text.substr(start, pos - start));
  } while (pos < text.size());
  return chunks;
}

}  // namespace tavlo::test
