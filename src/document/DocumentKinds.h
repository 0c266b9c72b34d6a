#pragma once

#include <filesystem>
#include <string_view>

namespace tavlo {

// How a file is opened, chosen by its name: a name ending in ".tavlo" is a result document
// ("TAVLOFile"), any other name FASTQ input.
inline constexpr std::string_view kResultDocumentExtension = ".tavlo";
std::string_view documentTypeNameForFile(const std::filesystem::path& path);

// The location a result document is saved to: `path` itself when its name ends in ".tavlo",
// else `path` with ".tavlo" appended (so "run.v2" becomes "run.v2.tavlo").
std::filesystem::path withResultDocumentExtension(const std::filesystem::path& path);

}  // namespace tavlo
