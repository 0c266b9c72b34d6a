/*
 * Makes fixed patient records and a small catalogue for tests that write, read or compare them.
 * Entries are built first, then the domains that hold them, then a record whose result rows point
 * back to those domains. A serial number runs through entries and domains and varies their values,
 * so that a mix-up between two of them shows.
 */
#include "support/ResultRecordsFixture.h"

#include <string>

namespace tavlo::test {

namespace {

MutationPtr makeEntry(const std::string& name, int serial) {
  auto entry = std::make_shared<Mutation>();
  entry->name = name;
  entry->referenceFrequencyOfTheMutantReads = 0.000123 * (serial + 1);
  // Neighbouring serials differ by only 1e-9 here, so a rate written with few digits would come
  // back changed.
  entry->allowableFalsePositiveRate = 0.01 + serial * 1e-9;
  // Adding 3 keeps the divisor above zero from serial 0 on; that serial gives 0.05 / 3, which has
  // no finite decimal form.
  entry->allowableFalseNegativeRate = 0.05 / (serial + 3);
  entry->minimumRequiredNumberOfInformativeReads = 100 + serial;
  entry->seq = "ACGTTGCAAGGCTTACCGGANNRY" + std::to_string(serial);
  entry->seqContainsWildCard = true;
  entry->coreSeq = "TTACCGGANN";
  entry->coreSeqContainsWildCard = serial % 2 == 0;
  entry->before10bp = "AGGCTTACCG";
  entry->after10bp = "GANNRYACGT";
  entry->strandRequiredToRead = serial % 3 == 0 ? "R1R2" : "R1";
  entry->match = 5'000'000'000LL + serial;
  entry->posNegDetectedOrAlleleType = serial % 2 == 0 ? "Positive" : "wt/mut";
  entry->mutantCellRatio = std::to_string(serial) + ".5%";
  entry->comment = "Anmerkung ß µ " + std::to_string(serial);
  return entry;
}

MutDomainPtr makeDomain(const std::string& name, const std::string& type, std::vector<MutationPtr> entries,
                        int serial) {
  auto domain = std::make_shared<MutDomain>();
  domain->name = name;
  domain->type = type;
  domain->mutationMutAr = std::move(entries);
  domain->canStopSearchIfMatched = true;
  domain->totalNumberOfNormalReads = 7'000'000'000LL + serial;
  domain->totalNumberOfMutantReads = 3 + serial;
  return domain;
}

SummaryForEachPatientPtr makeRecord(int patient) {
  // Serials are spaced by 100 per patient: the first record uses 0 to 9 and the second starts at
  // 100, so their entries do not repeat each other's values.
  int base = patient * 100;
  auto record = std::make_shared<SummaryForEachPatient>();
  std::string no = std::to_string(patient + 3);
  record->file1 = "P" + no + "_S" + no + "_L001_R1_001.fastq.gz";
  record->file2 = "P" + no + "_S" + no + "_L001_R2_001.fastq.gz";
  record->fastqFileDir = "/data/run 2024/Läufe";
  record->patientNo = no;
  record->totalNumberOfReads = 9'876'543'210LL + patient;
  record->readsFailedToBeMapped = 1'234'567 + patient;
  // Derived so that the counts add up: for patient 0, 9,876,543,210 - 1,234,567 = 9,875,308,643.
  record->readsMapped = record->totalNumberOfReads - record->readsFailedToBeMapped;

  // Despite the variable's name, this entry goes into the somatic domain only; the one held by two
  // domains is BIM_del, added further down.
  MutationPtr shared = makeEntry("KRAS_G12D", base + 9);
  auto germline = makeDomain("BIM", "Germline", {makeEntry("BIM_wt", base), makeEntry("BIM_del", base + 1)}, base);
  auto somatic = makeDomain("KRAS", "SomaticDNA",
                            {makeEntry("KRAS_wt", base + 2), shared, makeEntry("KRAS_G13D", base + 3)}, base + 1);
  auto mrna = makeDomain("OAZ1", "germline_mRNA", {makeEntry("OAZ1_control", base + 4)}, base + 2);
  auto fusion = makeDomain("EML4-ALK", "fusion_RNA",
                           {makeEntry("EML4-ALK_v1", base + 5), makeEntry("EML4-ALK_v3", base + 6)}, base + 3);
  // Only the first record gets this, so its somatic domain has four entries and the second
  // record's has three.
  if (patient == 0) {
    // The same entry in a second domain: sharing that a reopened document must keep.
    somatic->mutationMutAr.push_back(germline->mutationMutAr[1]);
  }
  record->mutDomains = {germline, somatic, mrna, fusion};

  auto germlineRow = std::make_shared<ReportGermlineDNA>();
  *germlineRow = ReportGermlineDNA{germline, no, "BIM", "wt/mut"};
  record->germlineDNAResultMutAr = {germlineRow};
  // Both rows point to the same somatic domain. The second leaves the patient number empty and
  // names an entry instead of the domain.
  for (int i = 0; i < 2; ++i) {
    auto row = std::make_shared<ReportSomaticDNA>();
    *row = ReportSomaticDNA{somatic,
                            i == 0 ? no : "",
                            i == 0 ? "KRAS" : "KRAS_G12D",
                            "Positive",
                            std::to_string(12 + i) + ".5%",
                            "FP rate 0.0000012345"};
    record->somaticDNAResultMutAr.push_back(row);
  }
  auto mrnaRow = std::make_shared<ReportGermlineRNA>();
  *mrnaRow = ReportGermlineRNA{mrna, no, "OAZ1", "RNA not degraded", "4711", "<12 copies"};
  record->germlineRNAResultMutAr = {mrnaRow};
  auto fusionRow = std::make_shared<ReportSomaticRNA>();
  *fusionRow = ReportSomaticRNA{fusion, "", "EML4-ALK_v3", "Detected", "815", "Kontrolle µ"};
  record->somaticRNAResultMutAr = {fusionRow};
  return record;
}

}  // namespace

// Every call builds new objects, so the results of two calls have none in common.
std::vector<SummaryForEachPatientPtr> makeAnalysedRecords() { return {makeRecord(0), makeRecord(1)}; }

MutDomainList makeCatalogue() {
  return {makeDomain("EGFR", "SomaticDNA", {makeEntry("EGFR_wt", 1), makeEntry("EGFR_L858R", 2)}, 1),
          makeDomain("BRAF", "SomaticDNA", {makeEntry("BRAF_wt", 3), makeEntry("BRAF_V600E", 4)}, 2)};
}

}  // namespace tavlo::test
