#pragma once

#include <string_view>

namespace tavlo {

// What marks a FASTQ file's name as read 1 or read 2 of a pair, as the sequencer writes it.
inline constexpr std::string_view kRead1Marker = "_R1_";
inline constexpr std::string_view kRead2Marker = "_R2_";

}  // namespace tavlo
