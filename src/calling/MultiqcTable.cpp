#include <array>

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

PatientRow rowOf(const SummaryForEachPatient& record) {
  namespace v = vocabulary;
  std::int64_t positives = 0;
  for (const auto& row : record.somaticDNAResultMutAr) positives += row->diagnosis == v::kPositive ? 1 : 0;
  for (const auto& row : record.somaticRNAResultMutAr) positives += row->diagnosis == v::kPositive ? 1 : 0;
  std::string degraded;
  if (!record.germlineRNAResultMutAr.empty())
    degraded = record.germlineRNAResultMutAr.front()->diagnosis == v::kRnaDegraded ? "yes" : "no";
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

// How MultiQC shows a column. Counts have no decimals ("11 282", not "11 282.0"); a text column's
// "{}" writes the text as it is.
struct ColumnHeader {
  std::string_view key;
  std::string_view title;
  std::string_view description;
  std::string_view format;
  bool percent;  // 0 to 100, shown with a % sign
};
constexpr std::string_view kCountFormat = "{:,.0f}";
constexpr std::string_view kPercentFormat = "{:,.1f}";
constexpr std::string_view kTextFormat = "{}";
constexpr std::array<ColumnHeader, 6> kColumns = {{
    {"read_pairs", "Read pairs", "Read pairs scanned", kCountFormat, false},
    {"mapped_percent", "Mapped", "Read pairs that fitted a catalogue entry, in percent of those scanned",
     kPercentFormat, true},
    {"unassigned_percent", "Unassigned", "Read pairs that fitted no catalogue entry, in percent of those scanned",
     kPercentFormat, true},
    {"positive_findings", "Positive findings", "Positive somatic DNA and RNA findings", kCountFormat, false},
    {"bim_type", "BIM type", "The genotype of the BIM domain", kTextFormat, false},
    {"rna_degraded", "RNA degraded", "yes when the RNA quality marker had no reads, no when it had some", kTextFormat,
     false},
}};

// A YAML text in single quotes, which keep every character but the quote itself.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string tsvHeaders() {
  std::string out = "# headers:\n";
  for (const ColumnHeader& column : kColumns) {
    out += "#   " + std::string(column.key) + ":\n#     title: " + quoted(column.title) +
           "\n#     description: " + quoted(column.description) + "\n#     format: " + quoted(column.format) + "\n";
    if (column.percent) out += "#     suffix: '%'\n#     min: 0\n#     max: 100\n";
  }
  return out;
}

void jsonHeaders(platform::JsonWriter& json) {
  json.key("headers").beginObject();
  for (const ColumnHeader& column : kColumns) {
    json.key(column.key)
        .beginObject()
        .key("title")
        .string(column.title)
        .key("description")
        .string(column.description)
        .key("format")
        .string(column.format);
    if (column.percent) json.key("suffix").string("%").key("min").integer(0).key("max").integer(100);
    json.endObject();
  }
  json.endObject();
}

std::string tsvTable(const std::vector<PatientRow>& rows) {
  std::string out =
      "# id: '" + std::string(kId) + "'\n# section_name: '" + std::string(kSectionName) + "'\n# description: '" +
      std::string(kDescription) + "'\n# format: 'tsv'\n# plot_type: 'table'\n" + tsvHeaders() +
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
      .endObject();
  jsonHeaders(json);
  json.key("data").beginObject();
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
