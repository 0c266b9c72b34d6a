#include "catalogue/MutDomain.h"

#include "calling/ResultArchiveCoding.h"

namespace tavlo {

// The copy goes through the result document's coding in memory, so that a copied catalogue holds
// exactly what a saved and reopened one would.
MutDomainList deepCopyMutDomains(const MutDomainList& domains) { return copyThroughArchive(domains); }

}  // namespace tavlo
