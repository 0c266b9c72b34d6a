/*
 * Builds tab-separated text: a header line, then one line for each patient record in the order
 * given. Each pass reads the record's germline and somatic row lists, gathers findings into
 * comma-separated cells and joins the six cells at the end. No record is changed.
 */
#include "calling/SummaryTable.h"

#include "calling/Vocabulary.h"
#include "platform/PathNames.h"

namespace tavlo {
namespace {

constexpr std::string_view kListSeparator = ", ";

// Appends `item` to `cell`, after ", " unless it is the first.
void appendListItem(std::string& cell, const std::string& item, bool& first) {
  // The flag decides, not the cell's text, so an empty first item keeps its place: "" then "5"
  // gives ", 5".
  if (!first) cell += kListSeparator;
  cell += item;
  first = false;
}

}  // namespace

std::string makeSummaryTable(const std::vector<SummaryForEachPatientPtr>& patients) {
  namespace v = vocabulary;
  std::string out = "File\tMutation\tMutantCellPercent or Read#\tND *1\tOAZ-1 reads\tBIM type\n";
  for (const SummaryForEachPatientPtr& patient : patients) {
    const std::string fileCell = lastPathComponent(patient->fastqFileDir) + "/" + patient->file1;
    // Only the first germline row counts; front() on an empty vector would be undefined, hence the
    // test before it.
    const std::string bimCell =
        patient->germlineDNAResultMutAr.empty() ? std::string() : patient->germlineDNAResultMutAr.front()->allelicType;
    const std::string oazCell =
        patient->germlineRNAResultMutAr.empty() ? std::string() : patient->germlineRNAResultMutAr.front()->numberOfReads;

    std::string ndCell;
    bool firstNd = true;
    for (const auto& row : patient->somaticDNAResultMutAr) {
      if (row->diagnosis == v::kTooFewInformativeReads) appendListItem(ndCell, row->areaSearched, firstNd);
    }

    // Names and values share one first-item flag, so the n-th name and value go together.
    std::string mutationCell;
    std::string valueCell;
    bool firstFinding = true;
    for (const auto& row : patient->somaticDNAResultMutAr) {
      if (row->diagnosis != v::kPositive) continue;
      // appendListItem clears the flag it is given, so the value needs a copy taken before the
      // name is added; otherwise the first value would begin with ", ".
      bool firstValue = firstFinding;
      appendListItem(mutationCell, row->areaSearched, firstFinding);
      appendListItem(valueCell, row->mutantCellRatio, firstValue);
    }
    for (const auto& row : patient->somaticRNAResultMutAr) {
      if (row->diagnosis != v::kPositive) continue;
      bool firstValue = firstFinding;
      appendListItem(mutationCell, row->gene, firstFinding);
      appendListItem(valueCell, row->numberOfReads, firstValue);
    }
    // The value cell stays empty here.
    if (mutationCell.empty()) mutationCell = v::kNegative;

    out += fileCell + "\t" + mutationCell + "\t" + valueCell + "\t" + ndCell + "\t" + oazCell + "\t" + bimCell + "\n";
  }
  return out;
}

}  // namespace tavlo
