#include "catalogue/MutDomain.h"

namespace tavlo {

MutDomainList deepCopyMutDomains(const MutDomainList& domains) {
  MutDomainList copy;
  copy.reserve(domains.size());
  for (const MutDomainPtr& domain : domains) {
    auto domainCopy = domain->copyWithZone();
    for (MutationPtr& entry : domainCopy->mutationMutAr) entry = entry->copyWithZone();
    copy.push_back(std::move(domainCopy));
  }
  return copy;
}

}  // namespace tavlo
