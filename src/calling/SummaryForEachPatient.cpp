#include "calling/SummaryForEachPatient.h"

#include "calling/ResultArchiveCoding.h"

namespace tavlo {

std::shared_ptr<SummaryForEachPatient> SummaryForEachPatient::initWithMutDomains(const MutDomainList& mutDomains) {
  auto record = std::make_shared<SummaryForEachPatient>();
  // Every field of a domain and of an entry is a value the result document keeps, so a copy of
  // the values holds what a saved and reopened record would, sharing no domain and no entry.
  record->mutDomains.reserve(mutDomains.size());
  for (const MutDomainPtr& domain : mutDomains) {
    MutDomainPtr copy = domain->copyWithZone();
    for (MutationPtr& entry : copy->mutationMutAr) entry = entry->copyWithZone();
    record->mutDomains.push_back(std::move(copy));
  }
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
  record->hasQualityFigures = hasQualityFigures;
  record->read1Quality = read1Quality;
  record->read2Quality = read2Quality;
  record->sample = sample;
  record->mutDomains = copyThroughArchive(mutDomains);
  // The entries' quality failures belong to the record's figures, not to the domains' archive.
  for (std::size_t d = 0; d < mutDomains.size(); ++d) {
    for (std::size_t e = 0; e < mutDomains[d]->mutationMutAr.size(); ++e) {
      record->mutDomains[d]->mutationMutAr[e]->qualityFailedPairs = mutDomains[d]->mutationMutAr[e]->qualityFailedPairs;
    }
  }
  record->germlineDNAResultMutAr = copyThroughArchive(germlineDNAResultMutAr);
  record->somaticDNAResultMutAr = copyThroughArchive(somaticDNAResultMutAr);
  record->germlineRNAResultMutAr = copyThroughArchive(germlineRNAResultMutAr);
  record->somaticRNAResultMutAr = copyThroughArchive(somaticRNAResultMutAr);
  return record;
}

}  // namespace tavlo
