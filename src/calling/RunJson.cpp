/*
 * Builds the JSON text of a run: the schema number, the provenance, then one patients array
 * holding the analysed records followed by the failed patients found through the provenance. One
 * JsonWriter is passed by reference through the helpers and filled strictly in output order, so
 * each helper has to close what it opens and follow each key with one value. Input file sizes of
 * analysed patients are looked up in the provenance, not on disk. Schema 2 and above adds members
 * in place and leaves the others as they are.
 */
#include "calling/FailedPatients.h"
#include "calling/MachineReadableOutputs.h"
#include "calling/RecordFigures.h"
#include "platform/JsonWriter.h"

namespace tavlo {

namespace {

using platform::JsonWriter;
using platform::PlainValue;

// The sizes recorded in the provenance for the patient whose first input is `path`.
const PlainValue* recordedFiles(const PlainValue* provenance, const std::string& path) {
  // Each level is checked before it is used, so a null provenance, or one without a patients
  // array, gives null here and the sizes are then written as null.
  const PlainValue* patients = provenance ? provenance->find("patients") : nullptr;
  if (!patients || !patients->array()) return nullptr;
  for (const PlainValue& patient : *patients->array()) {
    const PlainValue* files = patient.find("files");
    // Skipping an empty file list also protects the front() call below, which needs at least one
    // element.
    if (!files || !files->array() || files->array()->empty()) continue;
    const PlainValue* first = files->array()->front().find("path");
    // The match is on the exact path text of the first file, not on the patient number. If two
    // patients list the same first path, the earlier one is returned.
    if (first && first->text() && *first->text() == path) return files;
  }
  return nullptr;
}

// Writes null for an absent value, because the caller has already written the key and it still
// needs a value.
void optionalInteger(JsonWriter& json, std::optional<std::int64_t> value) {
  if (value) {
    json.integer(*value);
  } else {
    json.null();
  }
}

void writeFile(JsonWriter& json, const std::string& path, const PlainValue* recorded) {
  json.beginObject().key("path").string(path).key("size");
  const PlainValue* size = nullptr;
  if (recorded && recorded->array()) {
    for (const PlainValue& file : *recorded->array()) {
      const PlainValue* p = file.find("path");
      // The loop does not stop at a match, so when a path is listed twice the later entry decides
      // the size.
      if (p && p->text() && *p->text() == path) size = file.find("size");
    }
  }
  // A size that is missing or is not an integer becomes null; a recorded size of 0 is still
  // written as 0.
  optionalInteger(json, size && size->integer() ? std::optional(*size->integer()) : std::nullopt);
  json.endObject();
}

// The figure arrives already formatted as text. Empty text stands for no figure and becomes null,
// and other text is passed on as a number rather than a quoted string.
void optionalDecimal(JsonWriter& json, const std::string& text) {
  if (text.empty()) {
    json.null();
  } else {
    json.decimal(text);
  }
}

void optionalText(JsonWriter& json, const std::string& text) {
  if (text.empty()) {
    json.null();
  } else {
    json.string(text);
  }
}

// Schema 2: the sample sheet's row, null without one.
void writeSampleSheetRow(JsonWriter& json, const SummaryForEachPatient& record) {
  json.key("sampleSheet");
  if (!record.sample) {
    json.null();
    return;
  }
  json.beginObject()
      .key("id")
      .string(record.sample->id)
      .key("name")
      .string(record.sample->name)
      .key("project")
      .string(record.sample->project)
      .endObject();
}

// Schema 2: each side's quality figures, null for a record saved without them.
void writeQuality(JsonWriter& json, const SummaryForEachPatient& record) {
  json.key("quality");
  if (!record.hasQualityFigures) {
    json.null();
    return;
  }
  json.beginObject();
  // The pairs hold pointers, so the quality figures are not copied, and each name serves as the
  // JSON key of its side.
  for (const auto& [name, side] : {std::pair{"read1", &record.read1Quality}, std::pair{"read2", &record.read2Quality}}) {
    const ReadQualityTexts texts = readQualityTexts(record, *side);
    json.key(name)
        .beginObject()
        .key("reads")
        .integer(side->reads)
        .key("bases")
        .integer(side->bases)
        .key("q30Bases")
        .integer(side->q30Bases)
        .key("q30Percent");
    optionalDecimal(json, texts.q30Percent);
    json.key("meanLength");
    optionalDecimal(json, texts.meanLength);
    json.endObject();
  }
  json.endObject();
}

// Entries are visited by index because entryFigures needs the domain as well as the entry's
// position in it. Below schema 2 the depth and qualityFailedPairs keys are left out entirely,
// whereas a figure that is merely unavailable keeps its key with a null value.
void writeDomains(JsonWriter& json, const SummaryForEachPatient& record, int schema) {
  json.key("domains").beginArray();
  for (const MutDomainPtr& domain : record.mutDomains) {
    json.beginObject()
        .key("name")
        .string(domain->name)
        .key("type")
        .string(domain->type)
        .key("normalReads")
        .integer(domain->totalNumberOfNormalReads)
        .key("mutantReads")
        .integer(domain->totalNumberOfMutantReads);
    if (schema >= 2) json.key("depth").integer(domainDepth(*domain));
    json.key("entries").beginArray();
    for (std::size_t i = 0; i < domain->mutationMutAr.size(); ++i) {
      const EntryFigures figures = entryFigures(*domain, i);
      json.beginObject().key("name").string(domain->mutationMutAr[i]->name).key("readCount").integer(figures.readCount);
      json.key("call");
      optionalText(json, figures.call);
      json.key("mutantCellRatioPercent");
      optionalDecimal(json, figures.mutantCellRatioPercent);
      json.key("falsePositiveRate");
      optionalDecimal(json, figures.falsePositiveRate);
      json.key("informativeReads");
      optionalInteger(json, figures.informativeReads);
      if (schema >= 2) {
        json.key("qualityFailedPairs");
        optionalInteger(json, qualityFailedPairs(record, *domain->mutationMutAr[i]));
      }
      json.endObject();
    }
    json.endArray().endObject();
  }
  json.endArray();
}

void writeReportRows(JsonWriter& json, const SummaryForEachPatient& record) {
  json.key("reportRows").beginObject();
  json.key("germlineDNA").beginArray();
  for (const auto& row : record.germlineDNAResultMutAr)
    json.beginObject().key("area").string(row->areaSearched).key("allelicType").string(row->allelicType).endObject();
  json.endArray().key("somaticDNA").beginArray();
  for (const auto& row : record.somaticDNAResultMutAr) {
    json.beginObject()
        .key("area")
        .string(row->areaSearched)
        .key("diagnosis")
        .string(row->diagnosis)
        .key("mutantCellRatio")
        .string(row->mutantCellRatio)
        .key("falsePositiveRate");
    // The rate is looked up again from the row's entry. It is written as a string here, empty when
    // there are no figures, while the same rate under domains is a number or null; a reader has to
    // handle both forms.
    const std::optional<EntryFigures> figures = rowEntryFigures(*row);
    json.string(figures ? figures->falsePositiveRate : std::string()).endObject();
  }
  // A generic lambda, since the two RNA lists hold different row types with the same field names.
  // It opens and closes its own array, so the caller writes just the key before it.
  const auto rnaRows = [&json](const auto& rows) {
    json.beginArray();
    for (const auto& row : rows) {
      json.beginObject()
          .key("gene")
          .string(row->gene)
          .key("diagnosis")
          .string(row->diagnosis)
          .key("numberOfReads")
          .string(row->numberOfReads)
          .key("comment")
          .string(row->comment)
          .endObject();
    }
    json.endArray();
  };
  json.endArray().key("germlineRNA");
  rnaRows(record.germlineRNAResultMutAr);
  json.key("somaticRNA");
  rnaRows(record.somaticRNAResultMutAr);
  json.endObject();
}

void writeAnalysedPatient(JsonWriter& json, const SummaryForEachPatient& record, const PlainValue* provenance,
                          int schema) {
  // Adds a slash only where one is needed: "/data" and "/data/" both give "/data/a.fastq" for the
  // file "a.fastq", and an empty directory leaves the file name alone. The joined text must equal
  // the path in the provenance, or the file's size comes out as null.
  const std::string dir = record.fastqFileDir.empty() || record.fastqFileDir.back() == '/' ? record.fastqFileDir
                                                                                           : record.fastqFileDir + "/";
  const std::string path1 = dir + record.file1;
  const PlainValue* recorded = recordedFiles(provenance, path1);
  json.beginObject().key("patientNo").string(record.patientNo).key("sample").string(sampleName(record));
  if (schema >= 2) writeSampleSheetRow(json, record);
  json.key("status").string("analysed");
  json.key("files").beginArray();
  writeFile(json, path1, recorded);
  writeFile(json, dir + record.file2, recorded);
  json.endArray();
  json.key("totals")
      .beginObject()
      .key("readPairs")
      .integer(record.totalNumberOfReads)
      .key("readsMapped")
      .integer(record.readsMapped)
      .key("readsFailedToBeMapped")
      .integer(record.readsFailedToBeMapped)
      .endObject();
  if (schema >= 2) writeQuality(json, record);
  writeDomains(json, record, schema);
  writeReportRows(json, record);
  // An analysed patient gets an empty array, so the messages key is present for both kinds of
  // patient.
  json.key("messages").beginArray().endArray();
  json.endObject();
}

// A failed patient has no totals, domains or report rows, under either schema, so a reader should
// look at status before expecting them. File sizes come from the FailedPatient itself rather than
// from a lookup by path.
void writeFailedPatient(JsonWriter& json, const FailedPatient& patient) {
  json.beginObject().key("patientNo").string(patient.patientNo).key("status").string("failed");
  json.key("files").beginArray();
  for (const FailedPatient::File& file : patient.files) {
    json.beginObject().key("path").string(file.path).key("size");
    optionalInteger(json, file.size);
    json.endObject();
  }
  json.endArray().key("messages").beginArray();
  for (const std::string& message : patient.messages) json.string(message);
  json.endArray().endObject();
}

}  // namespace

std::string makeRunJson(const std::vector<SummaryForEachPatientPtr>& patients, const PlainValue* provenance,
                        int schema) {
  JsonWriter json;
  json.beginObject().key("schema").integer(schema).key("provenance");
  if (provenance) {
    json.plain(*provenance);
  } else {
    json.null();
  }
  json.key("patients").beginArray();
  for (const SummaryForEachPatientPtr& record : patients) writeAnalysedPatient(json, *record, provenance, schema);
  // Failed patients have no record among the patients passed in, so the provenance is the source
  // for them.
  for (const FailedPatient& patient : failedPatients(provenance)) writeFailedPatient(json, patient);
  json.endArray().endObject();
  return json.finish();
}

}  // namespace tavlo
