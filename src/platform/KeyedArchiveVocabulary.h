/*
 * Holds the keys, class names and version number that go into a keyed archive as they stand, so
 * changing one changes the archives written and what a reader has to look for.
 */
#pragma once

#include <cstdint>
#include <string_view>

// The fixed texts of the keyed archive layout, shared by its writer and its reader.
namespace tavlo::platform::archive {

inline constexpr std::string_view kArchiverKey = "$archiver";
inline constexpr std::string_view kArchiverName = "NSKeyedArchiver";
inline constexpr std::string_view kVersionKey = "$version";
inline constexpr std::int64_t kVersion = 100000;
inline constexpr std::string_view kTopKey = "$top";
inline constexpr std::string_view kRootKey = "root";
inline constexpr std::string_view kObjectsTableKey = "$objects";
// The archiver puts this text first in the object table, so UID 0 refers to it.
inline constexpr std::string_view kNull = "$null";

// An object's field under this key refers to its class entry, which itself holds the two fields
// below.
inline constexpr std::string_view kClass = "$class";
inline constexpr std::string_view kClassName = "$classname";
inline constexpr std::string_view kClasses = "$classes";

// Holds an array's elements, or a dictionary's values in the order of its keys.
inline constexpr std::string_view kObjectsKey = "NS.objects";
inline constexpr std::string_view kKeysKey = "NS.keys";
inline constexpr std::string_view kStringKey = "NS.string";

inline constexpr std::string_view kObject = "NSObject";
inline constexpr std::string_view kString = "NSString";
inline constexpr std::string_view kMutableString = "NSMutableString";
inline constexpr std::string_view kArray = "NSArray";
inline constexpr std::string_view kMutableArray = "NSMutableArray";
inline constexpr std::string_view kDictionary = "NSDictionary";
inline constexpr std::string_view kMutableDictionary = "NSMutableDictionary";

}  // namespace tavlo::platform::archive
