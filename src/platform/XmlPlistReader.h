#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/KeyedArchivePlist.h"

namespace tavlo::platform {

// Checks the tag structure of an XML text before a parser sees it: every tag closed, start and
// end tags matching, elements nested at most kMaxPropertyListNesting + 2 deep (the list, its
// containers, a value) and at most kMaxPropertyListNodes of them, no document type with an
// internal subset. Comments, CDATA sections, processing instructions and quoted attribute
// values are skipped as XML reads them.
[[nodiscard]] bool checkXmlShape(std::string_view xml, std::string& message);

// Reads an XML property list through libplist once checkXmlShape has passed it. Dictionaries
// of the single key "CF$UID" are object references, as the XML form writes them.
[[nodiscard]] bool readXmlPropertyList(std::span<const std::uint8_t> bytes, PropertyList& plist, std::string& message);

}  // namespace tavlo::platform
