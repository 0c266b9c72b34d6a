/*
 * Writes a table with one line per patient and catalogue entry, nesting patients, domains and
 * entries in their stored order. The leading cells are built once per patient and once per domain
 * and repeated on each line, so every line can be read by itself.
 */
#include "calling/MachineReadableOutputs.h"
#include "calling/RecordFigures.h"
#include "platform/NumberFormat.h"

namespace tavlo {

namespace {

// Works on its own copy and swaps characters one for one, so "a\tb" becomes "a b" and cannot open
// an extra column.
std::string cell(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

std::string makeLongTable(const std::vector<SummaryForEachPatientPtr>& patients) {
  std::string out =
      "sample\tpatient_no\tdomain\tdomain_type\tentry\tread_count\tcall\tmutant_cell_ratio_percent\t"
      "false_positive_rate\tinformative_reads\n";
  for (const SummaryForEachPatientPtr& record : patients) {
    const std::string patient = cell(sampleName(*record)) + "\t" + cell(record->patientNo) + "\t";
    for (const MutDomainPtr& domain : record->mutDomains) {
      const std::string domainCells = cell(domain->name) + "\t" + cell(domain->type) + "\t";
      for (std::size_t i = 0; i < domain->mutationMutAr.size(); ++i) {
        const EntryFigures figures = entryFigures(*domain, i);
        // A missing informative read count leaves the last cell empty, but its tab is still
        // written, so the line keeps ten columns.
        out += patient + domainCells + cell(domain->mutationMutAr[i]->name) + "\t" + formatLong(figures.readCount) +
               "\t" + cell(figures.call) + "\t" + figures.mutantCellRatioPercent + "\t" + figures.falsePositiveRate +
               "\t" + (figures.informativeReads ? formatLong(*figures.informativeReads) : std::string()) + "\n";
      }
    }
  }
  return out;
}

}  // namespace tavlo
