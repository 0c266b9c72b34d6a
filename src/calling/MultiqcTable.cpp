/*
 * Makes a MultiQC table with one row per patient, as TSV or JSON. rowOf first reduces each record
 * to a PatientRow, and both writers work from those rows, so the two formats carry the same
 * values. A new column has to be added to the struct, to rowOf and to both writers.
 */
#include "calling/MachineReadableOutputs.h"
#include "calling/RecordFigures.h"
#include "calling/Vocabulary.h"
#include "platform/JsonWriter.h"
#include "platform/NumberFormat.h"

namespace tavlo {

namespace {

struct PatientRow {
  std::string sample;  // unique per patient: the sample name and its number
  std::int64_t readPairs;
  std::string mappedPercent;
  std::string unassignedPercent;
  std::int64_t positiveFindings;
  std::string bimType;
  std::string rnaDegraded;  // "yes", "no", or empty without an RNA quality row
};

// Collects the figures of one record. Findings without report rows do not fail: the counts stay 0
// and the texts stay empty.
PatientRow rowOf(const SummaryForEachPatient& record) {
  namespace v = vocabulary;
  std::int64_t positives = 0;
  // Positive findings are the somatic DNA and somatic RNA rows together; germline rows do not
  // count.
  for (const auto& row : record.somaticDNAResultMutAr) positives += row->diagnosis == v::kPositive ? 1 : 0;
  for (const auto& row : record.somaticRNAResultMutAr) positives += row->diagnosis == v::kPositive ? 1 : 0;
  std::string degraded;
  // Only the first germline RNA row is looked at, and it must exist before front() is called. Any
  // diagnosis other than kRnaDegraded reads as "no".
  if (!record.germlineRNAResultMutAr.empty())
    degraded = record.germlineRNAResultMutAr.front()->diagnosis == v::kRnaDegraded ? "yes" : "no";
  // The values follow the field order of PatientRow. Sample A with patient number 3 becomes
  // "A_S3", which keeps patients with the same sample name apart.
  return {sampleName(record) + "_S" + record.patientNo,
          record.totalNumberOfReads,
          mappedPercent(record),
          unassignedPercent(record),
          positives,
          record.germlineDNAResultMutAr.empty() ? std::string() : record.germlineDNAResultMutAr.front()->allelicType,
          degraded};
}

constexpr std::string_view kId = "tavlo";
constexpr std::string_view kSectionName = "Tavlo";
constexpr std::string_view kDescription = "Read pairs, catalogue matches and findings per patient.";

// The settings go ahead of the table as '#' lines, where MultiQC reads them. The column names must
// stay in the order in which the loop writes the cells.
std::string tsvTable(const std::vector<PatientRow>& rows) {
  std::string out =
      "# id: '" + std::string(kId) + "'\n# section_name: '" + std::string(kSectionName) + "'\n# description: '" +
      std::string(kDescription) +
      "'\n# format: 'tsv'\n# plot_type: 'table'\n"
      "Sample\tread_pairs\tmapped_percent\tunassigned_percent\tpositive_findings\tbim_type\trna_degraded\n";
  for (const PatientRow& row : rows) {
    out += row.sample + "\t" + formatLong(row.readPairs) + "\t" + row.mappedPercent + "\t" + row.unassignedPercent +
           "\t" + formatLong(row.positiveFindings) + "\t" + row.bimType + "\t" + row.rnaDegraded + "\n";
  }
  return out;
}

std::string jsonTable(const std::vector<PatientRow>& rows) {
  platform::JsonWriter json;
  json.beginObject()
      .key("id")
      .string(kId)
      .key("section_name")
      .string(kSectionName)
      .key("description")
      .string(kDescription)
      .key("plot_type")
      .string("table")
      .key("pconfig")
      .beginObject()
      .key("id")
      .string("tavlo_table")
      .key("title")
      .string("Tavlo")
      .endObject()
      .key("data")
      .beginObject();
  // The rows are members of the "data" object, keyed by sample, so the names have to differ from
  // each other.
  for (const PatientRow& row : rows) {
    json.key(row.sample)
        .beginObject()
        .key("read_pairs")
        .integer(row.readPairs)
        .key("mapped_percent")
        .decimal(row.mappedPercent)
        .key("unassigned_percent")
        .decimal(row.unassignedPercent)
        .key("positive_findings")
        .integer(row.positiveFindings)
        .key("bim_type")
        .string(row.bimType)
        .key("rna_degraded")
        .string(row.rnaDegraded)
        .endObject();
  }
  // Closes "data" and then the document; "pconfig" was closed above.
  json.endObject().endObject();
  return json.finish();
}

}  // namespace

std::string makeMultiqcTable(const std::vector<SummaryForEachPatientPtr>& patients, MultiqcFormat format) {
  std::vector<PatientRow> rows;
  for (const SummaryForEachPatientPtr& record : patients) rows.push_back(rowOf(*record));
  return format == MultiqcFormat::json ? jsonTable(rows) : tsvTable(rows);
}

}  // namespace tavlo
