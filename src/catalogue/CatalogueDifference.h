#pragma once

#include <string>
#include <string_view>

#include "catalogue/MutDomain.h"

namespace tavlo {

// The first way in which two catalogues differ in what a call depends on: the names and order
// of their domains and entries, and the entries' sequences. `firstName` and `secondName` say
// where each came from. Empty when they agree.
std::string catalogueDifference(const MutDomainList& first, std::string_view firstName, const MutDomainList& second,
                                std::string_view secondName);

}  // namespace tavlo
