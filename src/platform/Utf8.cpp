/*
 * Decodes UTF-8 one sequence at a time to find where a byte string stops being well-formed. The
 * scan moves on by the length each decoded sequence returns, and a length of 0 marks the offending
 * offset. The refusal text for a path is built from that offset.
 */
#include "platform/Utf8.h"

#include "platform/NumberFormat.h"

namespace tavlo::platform {

std::size_t utf8SequenceLength(std::string_view text, std::size_t offset) {
  // `offset` must lie inside `text`, as the scan's loop condition ensures.
  const auto byte = static_cast<unsigned char>(text[offset]);
  if (byte < 0x80) return 1;
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((byte & 0xE0) == 0xC0) {
    length = 2, value = byte & 0x1F, minimum = 0x80;
  } else if ((byte & 0xF0) == 0xE0) {
    length = 3, value = byte & 0x0F, minimum = 0x800;
  } else if ((byte & 0xF8) == 0xF0) {
    length = 4, value = byte & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - offset < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[offset + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // Bytes C0 80 decode to 0, below the two-byte minimum 0x80, so this overlong form yields 0.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

std::optional<std::size_t> firstNonUtf8Byte(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) return i;
    i += length;
  }
  return std::nullopt;
}

std::string notUtf8PathReason(std::string_view what, const std::string& path) {
  const std::optional<std::size_t> offset = firstNonUtf8Byte(path);
  if (!offset) return "";
  return std::string(what) + " " + path + " is not valid UTF-8 at byte offset " +
         formatLong(static_cast<std::int64_t>(*offset)) + "; the results can only record names in UTF-8.";
}

}  // namespace tavlo::platform
