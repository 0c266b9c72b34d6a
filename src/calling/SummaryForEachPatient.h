#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calling/QualityFigures.h"
#include "calling/ReportRows.h"
#include "calling/SampleIdentity.h"
#include "catalogue/MutDomain.h"

namespace tavlo {

// One analysed patient: input names, read totals, the patient's own catalogue copy with its
// counts and calls, and the four lists of report rows.
struct SummaryForEachPatient {
  std::string file1;
  std::string file2;
  std::string fastqFileDir;
  std::string patientNo;
  std::int64_t totalNumberOfReads = 0;  // read atomically (std::atomic_ref) while a scan merges
  std::int64_t readsFailedToBeMapped = 0;
  std::int64_t readsMapped = 0;
  // The scan's quality figures: false for a record of a document saved without them, whose
  // figures (these two and each entry's qualityFailedPairs) are then unknown rather than zero.
  bool hasQualityFigures = false;
  ReadQualityFigures read1Quality;
  ReadQualityFigures read2Quality;
  // The patient's row of the run's sample sheet, when the run had one with a row for it.
  std::optional<SampleIdentity> sample;
  MutDomainList mutDomains;
  GermlineDNARows germlineDNAResultMutAr;
  SomaticDNARows somaticDNAResultMutAr;
  GermlineRNARows germlineRNAResultMutAr;
  SomaticRNARows somaticRNAResultMutAr;

  // A new record whose catalogue is a copy of the given one, sharing no domain and no entry with
  // it: the record's counts and calls are its own.
  static std::shared_ptr<SummaryForEachPatient> initWithMutDomains(const MutDomainList& mutDomains);
  // A new record with this one's names and totals, and each of its five lists deep-copied on its
  // own: a copied row refers to a domain of its own list's copy, not to one of the copied mutDomains.
  std::shared_ptr<SummaryForEachPatient> copyWithZone() const;
};

using SummaryForEachPatientPtr = std::shared_ptr<SummaryForEachPatient>;

}  // namespace tavlo
