#pragma once

#include <string_view>

namespace tavlo::vocabulary {

// Which reads of a pair must carry an entry's core (strandRequiredToRead). The catalogue
// reader refuses any other text; the matcher still lets an entry holding one never fit.
inline constexpr std::string_view kStrandsBoth = "R1R2";
inline constexpr std::string_view kStrandsRead1 = "R1";
inline constexpr std::string_view kStrandsRead2 = "R2";

inline constexpr bool isKnownStrands(std::string_view strands) {
  return strands == kStrandsBoth || strands == kStrandsRead1 || strands == kStrandsRead2;
}

}  // namespace tavlo::vocabulary
