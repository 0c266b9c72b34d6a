/*
 * Fills one patient record through chained calls, each of which writes straight into the same
 * shared record and returns the builder. The order of calls matters: a result row points to the
 * domain added last before it, so a domain has to come ahead of its rows. build() hands out the
 * record itself and not a copy, so later calls on the builder still change what the caller holds.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calling/SummaryForEachPatient.h"

namespace tavlo::test {

// Fabricated patient records for the window and the text exports.
class RecordBuilder {
 public:
  // The file names follow from the patient number: "7" gives "P7_S7_L001_R1_001.fastq" and its R2
  // partner. files() can replace them afterwards.
  explicit RecordBuilder(const std::string& patientNo) : m_record(std::make_shared<SummaryForEachPatient>()) {
    m_record->patientNo = patientNo;
    m_record->file1 = "P" + patientNo + "_S" + patientNo + "_L001_R1_001.fastq";
    m_record->file2 = "P" + patientNo + "_S" + patientNo + "_L001_R2_001.fastq";
    m_record->fastqFileDir = "/data/run7";
  }

  RecordBuilder& files(const std::string& file1, const std::string& file2, const std::string& dir) {
    m_record->file1 = file1;
    m_record->file2 = file2;
    m_record->fastqFileDir = dir;
    return *this;
  }
  // The three counts are stored as given; nothing checks that mapped and failed reads add up to
  // the total.
  RecordBuilder& totals(std::int64_t total, std::int64_t mapped, std::int64_t failed) {
    m_record->totalNumberOfReads = total;
    m_record->readsMapped = mapped;
    m_record->readsFailedToBeMapped = failed;
    return *this;
  }
  // A domain with entries of the given names and match counts.
  RecordBuilder& domain(const std::string& name, const std::string& type,
                        const std::vector<std::pair<std::string, std::int64_t>>& entries, std::int64_t normal = 0,
                        std::int64_t mutant = 0) {
    auto d = std::make_shared<MutDomain>();
    d->name = name;
    d->type = type;
    d->totalNumberOfNormalReads = normal;
    d->totalNumberOfMutantReads = mutant;
    for (const auto& [entryName, match] : entries) {
      // Each pair becomes a new object, even when a name repeats, and the fields not set here keep
      // their initial values.
      auto entry = std::make_shared<Mutation>();
      entry->name = entryName;
      entry->match = match;
      d->mutationMutAr.push_back(entry);
    }
    m_record->mutDomains.push_back(d);
    return *this;
  }
  RecordBuilder& germlineDNA(const std::string& area, const std::string& allelicType) {
    // The row shares the domain object instead of copying it, while the patient number is copied
    // as text.
    m_record->germlineDNAResultMutAr.push_back(std::make_shared<ReportGermlineDNA>(
        ReportGermlineDNA{lastDomain(), m_record->patientNo, area, allelicType}));
    return *this;
  }
  RecordBuilder& somaticDNA(const std::string& area, const std::string& diagnosis, const std::string& ratio = "",
                            const std::string& comment = "") {
    m_record->somaticDNAResultMutAr.push_back(std::make_shared<ReportSomaticDNA>(
        ReportSomaticDNA{lastDomain(), m_record->patientNo, area, diagnosis, ratio, comment}));
    return *this;
  }
  RecordBuilder& germlineRNA(const std::string& gene, const std::string& diagnosis, const std::string& reads = "",
                             const std::string& comment = "") {
    m_record->germlineRNAResultMutAr.push_back(std::make_shared<ReportGermlineRNA>(
        ReportGermlineRNA{lastDomain(), m_record->patientNo, gene, diagnosis, reads, comment}));
    return *this;
  }
  RecordBuilder& somaticRNA(const std::string& gene, const std::string& diagnosis, const std::string& reads = "",
                            const std::string& comment = "") {
    m_record->somaticRNAResultMutAr.push_back(std::make_shared<ReportSomaticRNA>(
        ReportSomaticRNA{lastDomain(), m_record->patientNo, gene, diagnosis, reads, comment}));
    return *this;
  }

  SummaryForEachPatientPtr build() const { return m_record; }

 private:
  // Before the first domain() call this is null, and a row added then carries a null domain
  // pointer.
  MutDomainPtr lastDomain() const { return m_record->mutDomains.empty() ? nullptr : m_record->mutDomains.back(); }

  SummaryForEachPatientPtr m_record;
};

}  // namespace tavlo::test
