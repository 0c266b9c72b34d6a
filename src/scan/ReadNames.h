#pragma once

#include <string_view>

namespace tavlo {

// What marks a FASTQ file's name as read 1 or read 2 of a pair, as the sequencer writes it.
inline constexpr std::string_view kRead1Marker = "_R1_";
inline constexpr std::string_view kRead2Marker = "_R2_";

// When the read names of a pair's two records (each its name line up to the first space) agree.
enum class ReadNameRule {
  exact,        // they are equal
  slashSuffix,  // equal, or equal but for a final "/1" on read 1 and "/2" on read 2, as older
                // instruments and many public data sets write them
};

bool readNamesAgree(std::string_view read1Name, std::string_view read2Name, ReadNameRule rule);

}  // namespace tavlo
