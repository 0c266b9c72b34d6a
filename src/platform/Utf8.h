#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavlo::platform {

// The length of the well-formed UTF-8 sequence that begins at `offset` of `text` (1 to 4
// bytes); 0 when the bytes there are none: a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate or a value beyond U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t offset);

// The offset of the first byte of `text` that begins no well-formed sequence; none when the
// whole text is UTF-8.
std::optional<std::size_t> firstNonUtf8Byte(std::string_view text);

inline bool isValidUtf8(std::string_view text) { return !firstNonUtf8Byte(text); }

// Why `path`, which a result document and the JSON would hold, is refused: "`what` `path` is
// not valid UTF-8 at byte offset K; ...", K counted from 0 in `path`. Empty when it is UTF-8.
std::string notUtf8PathReason(std::string_view what, const std::string& path);

}  // namespace tavlo::platform
