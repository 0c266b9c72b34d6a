#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/KeyedArchivePlist.h"

namespace tavlo::platform {

// Whether the bytes start like a binary property list ("bplist").
bool looksLikeBinaryPropertyList(std::span<const std::uint8_t> bytes);

// Reads a "bplist00" property list. Made for hostile input: the trailer, the offset table and
// every offset and length are checked against the file, each object is read once however many
// containers share it (shared members are never expanded), the nesting is at most
// kMaxPropertyListNesting, a container that contains itself is refused, and the work and the
// number of values kept are bounded by the size of the file.
[[nodiscard]] bool readBinaryPropertyList(std::span<const std::uint8_t> bytes, PropertyList& plist,
                                          std::string& message);

}  // namespace tavlo::platform
