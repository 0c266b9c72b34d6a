#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavlo::test {

// The references the line readers are held to, reading one character at a time.

// readLineWithLimit until it returns nothing: each line (a line ends at LF, CR or CRLF; the
// last may lack its line end; an empty line whose CR is the text's last byte is none), or
// "<none:...>" with the `limit` characters of a line that reached the limit, its rest read as
// the next line.
std::vector<std::string> linesByCharacters(const std::string& text, std::size_t limit);

// The chunks of `lines` lines each: a chunk ends after the line end of its last line (the LF of
// a CRLF with it), after the `limit`-th character of a line that reaches the limit, or with the
// text; the text always gives one chunk at least.
std::vector<std::string> chunksByCharacters(const std::string& text, std::size_t lines, std::size_t limit);

}  // namespace tavlo::test
