#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/MutDomain.h"

namespace tavlo {

// The four kinds of report row of a patient. Each refers to the very domain of its record's
// mutDomains that it was made from.

struct ReportGermlineDNA {
  MutDomainPtr mutDomain;
  std::string patientNo;
  std::string areaSearched;
  std::string allelicType;
};

struct ReportSomaticDNA {
  MutDomainPtr mutDomain;
  std::string patientNo;
  std::string areaSearched;
  std::string diagnosis;
  std::string mutantCellRatio;
  std::string comment;
};

struct ReportGermlineRNA {
  MutDomainPtr mutDomain;
  std::string patientNo;
  std::string gene;
  std::string diagnosis;
  std::string numberOfReads;
  std::string comment;
};

struct ReportSomaticRNA {
  MutDomainPtr mutDomain;
  std::string patientNo;
  std::string gene;
  std::string diagnosis;
  std::string numberOfReads;
  std::string comment;
};

using GermlineDNARows = std::vector<std::shared_ptr<ReportGermlineDNA>>;
using SomaticDNARows = std::vector<std::shared_ptr<ReportSomaticDNA>>;
using GermlineRNARows = std::vector<std::shared_ptr<ReportGermlineRNA>>;
using SomaticRNARows = std::vector<std::shared_ptr<ReportSomaticRNA>>;

}  // namespace tavlo
