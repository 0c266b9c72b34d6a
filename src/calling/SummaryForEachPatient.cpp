#include "calling/SummaryForEachPatient.h"

namespace tavlo {

std::shared_ptr<SummaryForEachPatient> SummaryForEachPatient::initWithMutDomains(const MutDomainList& mutDomains) {
  auto record = std::make_shared<SummaryForEachPatient>();
  record->mutDomains = deepCopyMutDomains(mutDomains);
  return record;
}

}  // namespace tavlo
