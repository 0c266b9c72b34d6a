#include "calling/SummaryForEachPatient.h"

#include "calling/ResultArchiveCoding.h"

namespace tavlo {

std::shared_ptr<SummaryForEachPatient> SummaryForEachPatient::initWithMutDomains(const MutDomainList& mutDomains) {
  auto record = std::make_shared<SummaryForEachPatient>();
  // Through the result document's coding in memory, so that a record's catalogue copy holds
  // exactly what a saved and reopened one would, sharing no domain and no entry.
  record->mutDomains = copyThroughArchive(mutDomains);
  return record;
}

std::shared_ptr<SummaryForEachPatient> SummaryForEachPatient::copyWithZone() const {
  auto record = std::make_shared<SummaryForEachPatient>();
  record->file1 = file1;
  record->file2 = file2;
  record->fastqFileDir = fastqFileDir;
  record->patientNo = patientNo;
  record->totalNumberOfReads = totalNumberOfReads;
  record->readsFailedToBeMapped = readsFailedToBeMapped;
  record->readsMapped = readsMapped;
  record->mutDomains = copyThroughArchive(mutDomains);
  record->germlineDNAResultMutAr = copyThroughArchive(germlineDNAResultMutAr);
  record->somaticDNAResultMutAr = copyThroughArchive(somaticDNAResultMutAr);
  record->germlineRNAResultMutAr = copyThroughArchive(germlineRNAResultMutAr);
  record->somaticRNAResultMutAr = copyThroughArchive(somaticRNAResultMutAr);
  return record;
}

}  // namespace tavlo
