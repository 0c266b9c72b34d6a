/*
 * Builds the long table as one tab-separated text. A row is an array of texts indexed by Column,
 * so a cell that is not set stays empty and still takes its place in the line. For an analysed
 * patient, patientRow fills the cells its rows have in common; the entry rows and domain rows
 * start from it and add their own, and append turns a finished row into a line. Failed patients
 * have no record, so their rows are built from the provenance alone. The level cell tells the
 * three kinds of row apart: entry, domain or patient.
 */
#include <array>
#include <filesystem>

#include "calling/FailedPatients.h"
#include "calling/MachineReadableOutputs.h"
#include "calling/RecordFigures.h"
#include "calling/Vocabulary.h"
#include "platform/NumberFormat.h"

namespace tavlo {

namespace {

namespace v = vocabulary;

// The columns in their order; a row leaves empty what it has none of.
enum Column {
  // An enumerator's value is the column's index in both kHeader and Row, so a new column needs its
  // name at the same place in kHeader.
  kSample,
  kPatientNo,
  kStatus,
  kLevel,
  kDomain,
  kDomainType,
  kEntry,
  kReadCount,
  kCall,
  kMutantCellRatioPercent,
  kFalsePositiveRate,
  kInformativeReads,
  kDiagnosis,
  kComment,
  kMessage,
  // Added after the first fifteen, so that a reader taking columns by position still finds them.
  kSampleId,
  kSampleName,
  kSampleProject,
  kDepth,
  kQualityFailedPairs,
  kRead1Q30Percent,
  kRead1MeanLength,
  kRead2Q30Percent,
  kRead2MeanLength,
  // Must stay last: its value, 24, is the size of the header and of a row.
  kColumnCount
};
// One name too many does not compile, but one too few does, and leaves the last heading empty.
constexpr std::array<std::string_view, kColumnCount> kHeader = {"sample",
                                                                "patient_no",
                                                                "status",
                                                                "level",
                                                                "domain",
                                                                "domain_type",
                                                                "entry",
                                                                "read_count",
                                                                "call",
                                                                "mutant_cell_ratio_percent",
                                                                "false_positive_rate",
                                                                "informative_reads",
                                                                "diagnosis",
                                                                "comment",
                                                                "message",
                                                                "sample_id",
                                                                "sample_name",
                                                                "sample_project",
                                                                "depth",
                                                                "quality_failed_pairs",
                                                                "read1_q30_percent",
                                                                "read1_mean_length",
                                                                "read2_q30_percent",
                                                                "read2_mean_length"};

using Row = std::array<std::string, kColumnCount>;

void append(std::string& out, const Row& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += '\t';
    // One blank replaces one character, so "\r\n" inside a value becomes two blanks, and a line
    // has 23 tabs whatever its cells hold.
    for (char c : row[i]) out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
  out += '\n';
}

// The patient's cells are repeated on each of its rows, so a row can be read or filtered without
// its neighbours.
Row patientRow(const SummaryForEachPatient& record, std::string_view level) {
  Row row;
  row[kSample] = sampleName(record);
  row[kPatientNo] = record.patientNo;
  row[kStatus] = "analysed";
  row[kLevel] = level;
  const SampleIdentity sample = sheetIdentity(record);
  row[kSampleId] = sample.id;
  row[kSampleName] = sample.name;
  row[kSampleProject] = sample.project;
  const ReadQualityTexts read1 = readQualityTexts(record, record.read1Quality);
  const ReadQualityTexts read2 = readQualityTexts(record, record.read2Quality);
  row[kRead1Q30Percent] = read1.q30Percent;
  row[kRead1MeanLength] = read1.meanLength;
  row[kRead2Q30Percent] = read2.q30Percent;
  row[kRead2MeanLength] = read2.meanLength;
  return row;
}

// The loop starts at entry 0 and filters nothing, so an entry with a read count of 0 gets its row
// too.
void appendEntryRows(std::string& out, const SummaryForEachPatient& record) {
  for (const MutDomainPtr& domain : record.mutDomains) {
    for (std::size_t i = 0; i < domain->mutationMutAr.size(); ++i) {
      const EntryFigures figures = entryFigures(*domain, i);
      Row row = patientRow(record, "entry");
      row[kDomain] = domain->name;
      row[kDomainType] = domain->type;
      row[kEntry] = domain->mutationMutAr[i]->name;
      row[kReadCount] = formatLong(figures.readCount);
      row[kCall] = figures.call;
      row[kMutantCellRatioPercent] = figures.mutantCellRatioPercent;
      row[kFalsePositiveRate] = figures.falsePositiveRate;
      // An absent figure leaves the cell empty, which a reader can tell from a counted 0.
      if (figures.informativeReads) row[kInformativeReads] = formatLong(*figures.informativeReads);
      if (const auto failed = qualityFailedPairs(record, *domain->mutationMutAr[i])) row[kQualityFailedPairs] = formatLong(*failed);
      append(out, row);
    }
  }
}

// A report row's read count is a number of reads, or a text that is none ("" without a control).
std::string integerOrEmpty(const std::string& text) { return parseLong(text) ? text : std::string(); }

// A domain-level row: its domain, and the entry it names when it is a positive finding.
Row domainRow(const SummaryForEachPatient& record, const MutDomainPtr& domain, const std::string& area,
              const std::string& diagnosis) {
  // A report row may come without a domain; the searched area then stands in as the domain's name,
  // and type and depth stay empty.
  Row row = patientRow(record, "domain");
  row[kDomain] = domain ? domain->name : area;
  if (domain) {
    row[kDomainType] = domain->type;
    row[kDepth] = formatLong(domainDepth(*domain));
  }
  if (diagnosis == v::kPositive) row[kEntry] = area;
  row[kDiagnosis] = diagnosis;
  return row;
}

// The four report lists share domainRow but differ in the cells they add. A germline DNA row
// passes its allelic type as the diagnosis, so that text lands in the diagnosis column, and its
// read count stays empty.
void appendDomainRows(std::string& out, const SummaryForEachPatient& record) {
  for (const auto& report : record.germlineDNAResultMutAr)
    append(out, domainRow(record, report->mutDomain, report->areaSearched, report->allelicType));
  for (const auto& report : record.somaticDNAResultMutAr) {
    Row row = domainRow(record, report->mutDomain, report->areaSearched, report->diagnosis);
    // When the row has no entry figures, its number cells for reads, ratio and rate stay empty,
    // while the diagnosis is still written.
    if (const std::optional<EntryFigures> figures = rowEntryFigures(*report)) {
      row[kReadCount] = formatLong(figures->readCount);
      row[kMutantCellRatioPercent] = figures->mutantCellRatioPercent;
      row[kFalsePositiveRate] = figures->falsePositiveRate;
      if (figures->informativeReads) row[kInformativeReads] = formatLong(*figures->informativeReads);
    }
    append(out, row);
  }
  // The parameter is auto so that one body serves both RNA lists. Their read count arrives as a
  // text, and integerOrEmpty keeps it if it parses as an integer: "12" stays, a remark becomes
  // empty.
  const auto appendRnaRows = [&out, &record](const auto& reports) {
    for (const auto& report : reports) {
      Row row = domainRow(record, report->mutDomain, report->gene, report->diagnosis);
      row[kReadCount] = integerOrEmpty(report->numberOfReads);
      row[kComment] = report->comment;
      append(out, row);
    }
  };
  appendRnaRows(record.germlineRNAResultMutAr);
  appendRnaRows(record.somaticRNAResultMutAr);
}

Row failedRow(const FailedPatient& patient) {
  Row row;
  // The sample name is worked out from the first file's name without its folders; with no file
  // recorded the cell stays empty.
  if (!patient.files.empty())
    row[kSample] = sampleName(std::filesystem::path(patient.files.front().path).filename().string());
  row[kPatientNo] = patient.patientNo;
  row[kStatus] = "failed";
  row[kLevel] = "patient";
  // Messages are joined by one blank: "a" and "b" give "a b". The test looks at the text gathered
  // so far, so the joining adds no blank at the front.
  for (const std::string& message : patient.messages) row[kMessage] += (row[kMessage].empty() ? "" : " ") + message;
  return row;
}

}  // namespace

std::string makeLongTable(const std::vector<SummaryForEachPatientPtr>& patients,
                          const platform::PlainValue* provenance) {
  std::string out;
  // The tab goes before each name but the first, as in append, so the heading line has no trailing
  // tab.
  for (std::size_t i = 0; i < kHeader.size(); ++i) (out += i > 0 ? "\t" : "") += kHeader[i];
  out += '\n';
  for (const SummaryForEachPatientPtr& record : patients) {
    appendEntryRows(out, *record);
    appendDomainRows(out, *record);
  }
  // Without a provenance this list is empty and the table ends with the analysed patients.
  for (const FailedPatient& patient : failedPatients(provenance)) append(out, failedRow(patient));
  return out;
}

}  // namespace tavlo
