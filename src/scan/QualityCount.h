#pragma once

#include <cstdint>
#include <string_view>

#include "calling/QualityFigures.h"

namespace tavlo {

// The quality characters of `quality` at Q30 or above, compared as signed bytes like the
// matching threshold: a byte of 128 or above is no quality and so lies below.
std::int64_t countQ30(std::string_view quality);

// Adds one read: its sequence's bases, and the Q30 characters among the first of them (a
// position with no quality character is not Q30).
void addRead(ReadQualityFigures& figures, std::string_view seq, std::string_view quality);

}  // namespace tavlo
