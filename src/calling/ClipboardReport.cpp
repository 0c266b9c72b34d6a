/*
 * Builds the tab-separated clipboard text for the selected patients. The selection is first
 * reduced to pointers in ascending row order, and that one list drives the patient blocks, the
 * count matrix and the report sections, so patients come in the same order throughout. The matrix
 * header comes from the first record of the full list, selected or not, so its columns fit the
 * rows only when the records hold the same domains in the same order.
 */
#include "calling/ClipboardReport.h"

#include "calling/Vocabulary.h"
#include "platform/NumberFormat.h"

namespace tavlo {
namespace {

constexpr std::string_view kSeparatorLine = "----------------------------\n";

void appendPatientBlock(std::string& out, const SummaryForEachPatient& patient) {
  out += patient.file1 + "\n";
  out += patient.file2 + "\n";
  out += "TotalNumberOfReads\t" + formatLong(patient.totalNumberOfReads) + "\n";
  out += "ReadsMapped\t" + formatLong(patient.readsMapped) + "\n";
  out += "ReadsFailedToBeMapped\t" + formatLong(patient.readsFailedToBeMapped) + "\n";
  out += "\n";
  for (const MutDomainPtr& domain : patient.mutDomains) {
    for (const MutationPtr& entry : domain->mutationMutAr) {
      out += entry->name + "\t" + formatLong(entry->match) + "\n";
    }
  }
  out += kSeparatorLine;
}

// Must write as many cells for a type as appendMatrixCells does: two for germline and somatic DNA,
// one for the two RNA types. A type missing from both gets no column; one added to a single
// function would shift the columns after it.
void appendMatrixHeaderCells(std::string& out, const MutDomain& domain) {
  namespace v = vocabulary;
  if (domain.type == v::kTypeGermline) {
    out += domain.name + " wt\t" + domain.name + " mut\t";
  } else if (domain.type == v::kTypeSomaticDNA) {
    out += domain.name + " norm\t" + domain.name + " mut\t";
  } else if (domain.type == v::kTypeGermlineMRNA || domain.type == v::kTypeFusionRNA) {
    out += domain.name + "\t";
  }
}

void appendMatrixCells(std::string& out, const MutDomain& domain) {
  namespace v = vocabulary;
  if (domain.type == v::kTypeGermline || domain.type == v::kTypeSomaticDNA) {
    out += formatLong(domain.totalNumberOfNormalReads) + "\t" + formatLong(domain.totalNumberOfMutantReads) + "\t";
  } else if (domain.type == v::kTypeGermlineMRNA) {
    out += formatLong(domain.totalNumberOfNormalReads) + "\t";
  } else if (domain.type == v::kTypeFusionRNA) {
    // Fusion RNA has one column, so both counts are added: 3 normal and 4 mutant reads show as 7.
    out += formatLong(domain.totalNumberOfNormalReads + domain.totalNumberOfMutantReads) + "\t";
  }
}

// One report section: the header, then for each patient its number ahead of its first row,
// each row supplying its own line end. A patient without rows still gets a line of its own.
template <typename Rows, typename WriteRow>
void appendSection(std::string& out, std::string_view header, const std::vector<const SummaryForEachPatient*>& patients,
                   Rows SummaryForEachPatient::*rows, WriteRow writeRow) {
  out += header;
  for (const SummaryForEachPatient* patient : patients) {
    // Written once per patient. The row writers begin with a tab, so a second row leaves the
    // number column blank while its other cells stay aligned.
    out += patient->patientNo;
    const Rows& patientRows = patient->*rows;
    if (patientRows.empty()) out += "\n";
    for (const auto& row : patientRows) writeRow(out, *row);
  }
}

void writeGermlineDNARow(std::string& out, const ReportGermlineDNA& row) {
  out += "\t" + row.areaSearched + "\t" + row.allelicType + "\n";
}

// Serves both RNA report types, which need only share these four text members.
template <typename RnaRow>
void writeRnaRow(std::string& out, const RnaRow& row) {
  out += "\t" + row.gene + "\t" + row.diagnosis + "\t" + row.numberOfReads + "\t" + row.comment + "\n";
}

}  // namespace

std::string makeClipboardReport(const std::vector<SummaryForEachPatientPtr>& patients,
                                const std::set<std::size_t>& selectedRows) {
  // patients.front() below needs at least one record.
  if (patients.empty()) return {};
  std::vector<const SummaryForEachPatient*> selected;
  for (std::size_t row : selectedRows) {  // a std::set: ascending
    // The pointers are borrowed from `patients` and used only during this call. If no row is left,
    // the report still holds the matrix header and the section headers.
    if (row < patients.size()) selected.push_back(patients[row].get());
  }

  std::string out;
  for (const SummaryForEachPatient* patient : selected) appendPatientBlock(out, *patient);

  out += "Patient #\t";
  for (const MutDomainPtr& domain : patients.front()->mutDomains) appendMatrixHeaderCells(out, *domain);
  out += "\n";
  for (const SummaryForEachPatient* patient : selected) {
    out += patient->patientNo + "\t";
    for (const MutDomainPtr& domain : patient->mutDomains) appendMatrixCells(out, *domain);
    // The row keeps the trailing tab of its last cell, as the header line does.
    out += "\n";
  }

  out += kSeparatorLine;
  appendSection(out, "Patient#\tArea\tAllele Type\n", selected, &SummaryForEachPatient::germlineDNAResultMutAr,
                writeGermlineDNARow);
  appendSection(out, "Patient#\tArea\tDiagnosis\tMutantCellRatio\tFalsePositiveRate\n", selected,
                &SummaryForEachPatient::somaticDNAResultMutAr, [](std::string& text, const ReportSomaticDNA& row) {
                  text += "\t" + row.areaSearched + "\t" + row.diagnosis + "\t" + row.mutantCellRatio + "\t" +
                          row.comment + "\n";
                });
  appendSection(out, "Patient#\tArea\tAlleleType\n", selected, &SummaryForEachPatient::germlineDNAResultMutAr,
                writeGermlineDNARow);
  constexpr std::string_view kRnaHeader = "Patient#\tGene\tDiagnosis\tNumberOfReads\tComment\n";
  appendSection(out, kRnaHeader, selected, &SummaryForEachPatient::germlineRNAResultMutAr,
                writeRnaRow<ReportGermlineRNA>);
  appendSection(out, kRnaHeader, selected, &SummaryForEachPatient::somaticRNAResultMutAr,
                writeRnaRow<ReportSomaticRNA>);
  return out;
}

}  // namespace tavlo
