#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/Mutation.h"

namespace tavlo {

// A named, typed group of catalogue entries, in catalogue order.
struct MutDomain {
  std::string name;
  std::string type;
  std::vector<MutationPtr> mutationMutAr;
  bool canStopSearchIfMatched = false;
  std::int64_t totalNumberOfNormalReads = 0;
  std::int64_t totalNumberOfMutantReads = 0;

  // A new domain whose entry list holds the very same entries (shared, not copied).
  std::shared_ptr<MutDomain> copyWithZone() const { return std::make_shared<MutDomain>(*this); }
};

using MutDomainPtr = std::shared_ptr<MutDomain>;
using MutDomainList = std::vector<MutDomainPtr>;

}  // namespace tavlo
