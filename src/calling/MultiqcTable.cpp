/*
 * Makes the MultiQC table in two forms from the same rows. rowOf turns a record into texts in the
 * order of kColumns, and that array then drives both writers: it gives the headings, their display
 * settings and, for JSON, whether a value is written as a number or a text. The TSV form carries
 * its settings in "#" lines ahead of the heading line; the JSON form carries them in an object
 * beside the data. An empty number keeps its cell in TSV but loses its key in JSON.
 */
#include <array>
#include <vector>

#include "calling/MachineReadableOutputs.h"
#include "calling/RecordFigures.h"
#include "calling/Vocabulary.h"
#include "platform/JsonWriter.h"
#include "platform/NumberFormat.h"

namespace tavlo {

namespace {

// How a column's values are written in the JSON form: numbers as numbers, the rest as texts.
enum class ValueKind { number, text };

// One row per patient, a text per column of kColumns; an empty number is one the patient has not.
struct PatientRow {
  std::string sample;  // unique per patient: the sample name and its number
  // Must hold as many texts as kColumns has columns, in the same order: values are matched to
  // columns by index alone, and jsonTable reads up to the last column.
  std::vector<std::string> values;
};

constexpr std::string_view kId = "tavlo";
constexpr std::string_view kSectionName = "Tavlo";
constexpr std::string_view kDescription = "Read pairs, catalogue matches and findings per patient.";

// How MultiQC shows a column. Counts have no decimals ("11 282", not "11 282.0"); a text column's
// "{}" writes the text as it is.
struct ColumnHeader {
  // Names the column in the TSV heading line and, in JSON, both under the headers and in a
  // patient's object, which ties a value to its settings.
  std::string_view key;
  std::string_view title;
  std::string_view description;
  std::string_view format;
  bool percent;  // 0 to 100, shown with a % sign
  ValueKind kind;
};
constexpr std::string_view kCountFormat = "{:,.0f}";
constexpr std::string_view kPercentFormat = "{:,.1f}";
constexpr std::string_view kLengthFormat = "{:,.1f}";
constexpr std::string_view kTextFormat = "{}";
constexpr auto kNumber = ValueKind::number;
constexpr auto kText = ValueKind::text;
// A column added, removed or moved here needs the same change in the list that rowOf returns,
// where the two Q30 figures come before the two lengths.
constexpr std::array<ColumnHeader, 13> kColumns = {{
    {"read_pairs", "Read pairs", "Read pairs scanned", kCountFormat, false, kNumber},
    {"mapped_percent", "Mapped", "Read pairs that fitted a catalogue entry, in percent of those scanned",
     kPercentFormat, true, kNumber},
    {"unassigned_percent", "Unassigned", "Read pairs that fitted no catalogue entry, in percent of those scanned",
     kPercentFormat, true, kNumber},
    {"positive_findings", "Positive findings", "Positive somatic DNA and RNA findings", kCountFormat, false, kNumber},
    {"bim_type", "BIM type", "The genotype of the BIM domain", kTextFormat, false, kText},
    {"rna_degraded", "RNA degraded", "yes when the RNA quality marker had no reads, no when it had some", kTextFormat,
     false, kText},
    {"sample_id", "Sample ID", "The Sample_ID of the run's sample sheet", kTextFormat, false, kText},
    {"sample_name", "Sample name", "The Sample_Name of the run's sample sheet", kTextFormat, false, kText},
    {"sample_project", "Project", "The Sample_Project of the run's sample sheet", kTextFormat, false, kText},
    {"read1_q30_percent", "R1 Q30", "Bases of read 1 at quality 30 or above, in percent of its bases", kPercentFormat,
     true, kNumber},
    {"read2_q30_percent", "R2 Q30", "Bases of read 2 at quality 30 or above, in percent of its bases", kPercentFormat,
     true, kNumber},
    {"read1_mean_length", "R1 length", "The mean length of read 1, in bases", kLengthFormat, false, kNumber},
    {"read2_mean_length", "R2 length", "The mean length of read 2, in bases", kLengthFormat, false, kNumber},
}};

PatientRow rowOf(const SummaryForEachPatient& record) {
  namespace v = vocabulary;
  // Germline rows are left out of this count: two positive somatic DNA rows and one positive
  // somatic RNA row give 3.
  std::int64_t positives = 0;
  for (const auto& row : record.somaticDNAResultMutAr) positives += row->diagnosis == v::kPositive ? 1 : 0;
  for (const auto& row : record.somaticRNAResultMutAr) positives += row->diagnosis == v::kPositive ? 1 : 0;
  // Stays empty when there are no germline RNA rows, so an unknown state is not shown as "no".
  // Otherwise the first row alone decides, and a diagnosis other than kRnaDegraded gives "no".
  std::string degraded;
  if (!record.germlineRNAResultMutAr.empty())
    degraded = record.germlineRNAResultMutAr.front()->diagnosis == v::kRnaDegraded ? "yes" : "no";
  const SampleIdentity sample = sheetIdentity(record);
  const ReadQualityTexts read1 = readQualityTexts(record, record.read1Quality);
  const ReadQualityTexts read2 = readQualityTexts(record, record.read2Quality);
  // The number keeps two patients with the same sample name apart, since the JSON form uses this
  // text as the patient's key: sample "A" with number 3 becomes "A_S3".
  return {sampleName(record) + "_S" + record.patientNo,
          {formatLong(record.totalNumberOfReads), mappedPercent(record), unassignedPercent(record),
           formatLong(positives),
           record.germlineDNAResultMutAr.empty() ? std::string() : record.germlineDNAResultMutAr.front()->allelicType,
           degraded, sample.id, sample.name, sample.project, read1.q30Percent, read2.q30Percent, read1.meanLength,
           read2.meanLength}};
}

// A YAML text in single quotes, which keep every character but the quote itself.
std::string quoted(std::string_view text) {
  std::string out = "'";
  // A quote inside the text is doubled, as YAML asks, so that it does not end the text early: it's
  // becomes 'it''s'.
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The lines are YAML behind a "#", so the blanks after it are the nesting: three before a column's
// key, five before its settings. Changing them changes which column a setting belongs to.
std::string tsvHeaders() {
  std::string out = "# headers:\n";
  for (const ColumnHeader& column : kColumns) {
    out += "#   " + std::string(column.key) + ":\n#     title: " + quoted(column.title) +
           "\n#     description: " + quoted(column.description) + "\n#     format: " + quoted(column.format) + "\n";
    if (column.percent) out += "#     suffix: '%'\n#     min: 0\n#     max: 100\n";
  }
  return out;
}

// Expects the writer to be inside an open object and leaves it there: it adds the one key
// "headers" and closes what it opened.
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
  // These three constants are put between quotes directly, not through quoted, so they must hold
  // no single quote themselves.
  std::string out = "# id: '" + std::string(kId) + "'\n# section_name: '" + std::string(kSectionName) +
                    "'\n# description: '" + std::string(kDescription) + "'\n# format: 'tsv'\n# plot_type: 'table'\n" +
                    tsvHeaders() + "Sample";
  for (const ColumnHeader& column : kColumns) (out += '\t') += column.key;
  out += '\n';
  for (const PatientRow& row : rows) {
    out += row.sample;
    // An empty value still gets its tab, so the values after it stay under their own headings.
    for (const std::string& value : row.values) (out += '\t') += value;
    out += '\n';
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
    json.key(row.sample).beginObject();
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
      const std::string& value = row.values[i];
      if (kColumns[i].kind == ValueKind::number) {
        // A number the patient has not is left out: MultiQC shows an empty cell.
        if (!value.empty()) json.key(kColumns[i].key).decimal(value);
      } else {
        // An empty text is written as "", so a text column's key is present for each patient.
        json.key(kColumns[i].key).string(value);
      }
    }
    json.endObject();
  }
  // Closes the data object first, then the document's own object; finish comes after both.
  json.endObject().endObject();
  return json.finish();
}

}  // namespace

// The rows are built before the format is looked at, so both forms hold the same figures, in the
// order of the patients. Each pointer is dereferenced, so none may be null.
std::string makeMultiqcTable(const std::vector<SummaryForEachPatientPtr>& patients, MultiqcFormat format) {
  std::vector<PatientRow> rows;
  for (const SummaryForEachPatientPtr& record : patients) rows.push_back(rowOf(*record));
  return format == MultiqcFormat::json ? jsonTable(rows) : tsvTable(rows);
}

}  // namespace tavlo
