/*
 * Writes the page of one analysed patient: identity beside quality figures, four result tables,
 * the table of catalogue entries and the charts. It also supplies the anchor and the display name,
 * which the run's summary table uses too, so a link and its target come from one function. Each
 * helper leaves the writer with the same elements open as it found, and the bare close() calls in
 * writePatientPage rely on that. Figures that were not recorded are written as unknown, apart from
 * a real zero.
 */
#include "calling/RecordFigures.h"
#include "calling/ResultCells.h"
#include "platform/NumberFormat.h"
#include "report/ReportSections.h"

namespace tavlo::report {

namespace {

// A column of a result table, as the window heads it.
struct Column {
  // The key resultCellText is asked with; the heading is for display and can change without
  // touching the lookup.
  std::string_view identifier;
  std::string_view heading;
};

// The identifier "0" also marks the name column in writeResultTable, so the first column of a new
// table must keep it.
constexpr Column kGermlineDNAColumns[] = {{"0", "Area"}, {"1", "Allele type"}};
constexpr Column kSomaticDNAColumns[] = {{"0", "Area"}, {"1", "Diagnosis"}, {"2", "Mutant cell ratio"}};
constexpr Column kRnaColumns[] = {{"0", "Gene"}, {"1", "Diagnosis"}, {"2", "Reads"}, {"3", "Comment"}};

constexpr std::string_view kUnknown = "unknown";

void writeUnknownCell(HtmlWriter& html) { html.element("td", kUnknown, {{"class", "number unknown"}}); }

void writeHeader(HtmlWriter& html, const SummaryForEachPatient& patient) {
  // The emptiness test guards back(), which is undefined on an empty string. It also keeps an
  // empty directory empty, where adding "/" would make the file name look like a path from the
  // root. "runs" becomes "runs/", and "runs/" stays.
  const std::string dir = patient.fastqFileDir.empty() || patient.fastqFileDir.back() == '/'
                              ? patient.fastqFileDir
                              : patient.fastqFileDir + "/";
  html.element("h2", "Patient " + patient.patientNo + ": " + patientName(patient));
  html.open("dl", {{"class", "identity"}});
  // The sample may be null; the identity list then starts with the read files.
  if (patient.sample) {
    html.element("dt", "Sample ID").element("dd", patient.sample->id);
    if (!patient.sample->project.empty()) html.element("dt", "Project").element("dd", patient.sample->project);
  }
  html.element("dt", "Read 1").element("dd", dir + patient.file1, {{"class", "path"}});
  html.element("dt", "Read 2").element("dd", dir + patient.file2, {{"class", "path"}});
  html.element("dt", "Read pairs").element("dd", formatLong(patient.totalNumberOfReads));
  html.element("dt", "Mapped").element("dd", formatLong(patient.readsMapped) + " (" + mappedPercent(patient) + "%)");
  html.element("dt", "Not mapped")
      .element("dd", formatLong(patient.readsFailedToBeMapped) + " (" + unassignedPercent(patient) + "%)");
  html.close();
}

void writeQualityFigures(HtmlWriter& html, const SummaryForEachPatient& patient) {
  html.open("table", {{"class", "quality"}}).element("caption", "Quality figures").open("thead").open("tr");
  for (const char* heading : {"", "Reads", "Bases", "Q30 bases", "Q30", "Mean length"}) html.element("th", heading);
  html.close().close().open("tbody");
  // The first pair is spelled out because the element type is deduced from it; the second is
  // converted to that type. The figures are held by pointer, so they are not copied.
  for (const auto& [side, figures] : {std::pair{"Read 1", &patient.read1Quality}, {"Read 2", &patient.read2Quality}}) {
    html.open("tr").element("th", side);
    if (!patient.hasQualityFigures) {
      // Five cells, one for each heading after the row's own; a new column must raise this count
      // as well.
      for (int cell = 0; cell < 5; ++cell) writeUnknownCell(html);
    } else {
      const ReadQualityTexts texts = readQualityTexts(patient, *figures);
      html.element("td", formatLong(figures->reads), {{"class", "number"}});
      html.element("td", formatLong(figures->bases), {{"class", "number"}});
      html.element("td", formatLong(figures->q30Bases), {{"class", "number"}});
      // An empty text means there was nothing to divide by, and the cell says so in words instead
      // of showing a lone "%".
      html.element("td", texts.q30Percent.empty() ? "no bases" : texts.q30Percent + "%", {{"class", "number"}});
      html.element("td", texts.meanLength.empty() ? "no reads" : texts.meanLength, {{"class", "number"}});
    }
    html.close();
  }
  html.close().close();
  if (!patient.hasQualityFigures)
    html.element("p", "These results were saved without the quality figures.", {{"class", "unknown"}});
}

// Takes the columns as a reference to an array, so their number is known at compile time and the
// "no row" cell can span the full width: 2 for germline DNA, 4 for RNA.
template <typename Rows, std::size_t Columns>
void writeResultTable(HtmlWriter& html, std::string_view title, const Column (&columns)[Columns], const Rows& rows) {
  html.open("table", {{"class", "result"}}).element("caption", title).open("thead").open("tr");
  for (const Column& column : columns) html.element("th", column.heading);
  html.close().close().open("tbody");
  // The loop below then runs zero times, so this is the single body row.
  if (rows.empty()) {
    html.open("tr").element("td", "no row", {{"class", "unknown"}, {"colspan", formatLong(Columns)}}).close();
  }
  for (const auto& row : rows) {
    html.open("tr");
    for (const Column& column : columns) {
      // The text also picks the cell's class: outside the name column it goes to statusClass, so a
      // call is coloured in whichever column it stands.
      const std::string text = resultCellText(*row, column.identifier);
      // The first column names an area or a gene, which a long name must not push off the page.
      html.element("td", text, {{"class", column.identifier == "0" ? "name" : std::string(statusClass(text))}});
    }
    html.close();
  }
  html.close().close();
}

void writeEntries(HtmlWriter& html, const SummaryForEachPatient& patient) {
  html.open("table", {{"class", "entries"}}).element("caption", "Catalogue entries").open("thead").open("tr");
  // Seven headings, matched by the seven cells of each entry row and by the colspan of the domain
  // row.
  for (const char* heading : {"Entry", "Read pairs", "Failed quality", "Call", "Mutant cell ratio",
                              "False-positive rate", "Informative reads"})
    html.element("th", heading);
  html.close().close().open("tbody");
  for (const MutDomainPtr& domain : patient.mutDomains) {
    // A row across the table that heads the entries of its domain, with the depth and the normal
    // and mutant totals they share.
    html.open("tr", {{"class", "domain"}})
        .element("td",
                 domain->name + " (" + domain->type + "), depth " + formatLong(domainDepth(*domain)) + ": " +
                     formatLong(domain->totalNumberOfNormalReads) + " normal, " +
                     formatLong(domain->totalNumberOfMutantReads) + " mutant",
                 {{"class", "name"}, {"colspan", "7"}})
        .close();
    for (std::size_t index = 0; index < domain->mutationMutAr.size(); ++index) {
      const Mutation& entry = *domain->mutationMutAr[index];
      // Takes the position and not the entry, so the index must be the one in this domain's own
      // list.
      const EntryFigures figures = entryFigures(*domain, index);
      html.open("tr", {{"class", "entry"}}).element("td", entry.name, {{"class", "name"}});
      html.element("td", formatLong(figures.readCount), {{"class", "number"}});
      // No value means the count is not known, while a count of 0 is a result and is written as
      // "0".
      if (const std::optional<std::int64_t> failed = qualityFailedPairs(patient, entry)) {
        html.element("td", formatLong(*failed), {{"class", "number"}});
      } else {
        writeUnknownCell(html);
      }
      html.element("td", figures.call, {{"class", std::string(statusClass(figures.call))}});
      // The percent sign is added to a ratio that exists; otherwise the cell stays blank.
      html.element("td", figures.mutantCellRatioPercent.empty() ? "" : figures.mutantCellRatioPercent + "%",
                   {{"class", "number"}});
      html.element("td", figures.falsePositiveRate, {{"class", "number"}});
      html.element("td", figures.informativeReads ? formatLong(*figures.informativeReads) : "", {{"class", "number"}});
      html.close();
    }
  }
  html.close().close();
}

}  // namespace

// Counts from 1 while the index counts from 0: index 0 gives "patient-1".
std::string patientAnchor(std::size_t index) { return "patient-" + formatLong(static_cast<std::int64_t>(index + 1)); }

std::string patientName(const SummaryForEachPatient& patient) {
  // The sample's name comes first; without a sample, or with one whose name is empty, sampleName
  // gives the name instead.
  return patient.sample && !patient.sample->name.empty() ? patient.sample->name : sampleName(patient);
}

void writePatientPage(HtmlWriter& html, const SummaryForEachPatient& patient, std::size_t index) {
  // The id is the target of the link in the summary table. This section stays open until the last
  // close() below.
  html.open("section", {{"class", "patient"}, {"id", patientAnchor(index)}});
  html.open("div", {{"class", "columns"}});
  html.open("div");
  writeHeader(html, patient);
  html.close().open("div");
  writeQualityFigures(html, patient);
  // Ends the quality column and the pair of columns, then opens a new group in which each result
  // table is placed directly.
  html.close().close().open("div", {{"class", "columns"}});
  writeResultTable(html, "Germline DNA", kGermlineDNAColumns, patient.germlineDNAResultMutAr);
  writeResultTable(html, "Somatic DNA", kSomaticDNAColumns, patient.somaticDNAResultMutAr);
  writeResultTable(html, "Germline RNA", kRnaColumns, patient.germlineRNAResultMutAr);
  writeResultTable(html, "Somatic RNA", kRnaColumns, patient.somaticRNAResultMutAr);
  html.close();
  writeEntries(html, patient);
  html.open("div", {{"class", "columns"}});
  // The charts are written inside a group of columns of their own; the two closes after them end
  // that group and the section.
  writePatientPlots(html, patient);
  html.close().close();
}

}  // namespace tavlo::report
