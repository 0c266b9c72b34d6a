#pragma once

#include <string>
#include <vector>

#include "catalogue/MutDomain.h"

namespace tavlo {

// One line per number of the catalogue that lies outside what the calling statistics need,
// naming the entry and the field, each ending in "\n". The numbers checked are those the
// somatic DNA calls use: of every mutant entry (the second on) of a "SomaticDNA" domain, the
// false-positive and false-negative rates (above 0 and below 1) and the background frequency
// (0 or above, below 1); NaN is outside every range. The analysis still runs with them.
std::vector<std::string> catalogueRangeWarnings(const MutDomainList& catalogue);

}  // namespace tavlo
