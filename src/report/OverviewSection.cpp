/*
 * Writes the summary of a run: a table with a row for each analysed patient, then one for each
 * failed patient, then bar charts comparing the analysed ones. The row helpers close what they
 * open, so the nesting set up by writeOverview stays intact around them. A patient's position in
 * the list makes the link target of its row, so the pages must be numbered in the same order. The
 * charts are first collected as data in one pass over the patients and then drawn.
 */
#include <filesystem>

#include "calling/RecordFigures.h"
#include "calling/ResultCalc.h"
#include "calling/Vocabulary.h"
#include "platform/NumberFormat.h"
#include "report/BarChart.h"
#include "report/ReportSections.h"

namespace tavlo::report {

namespace {

// A call of a report row as a tag in its status colour: "GeneA_mut1 Positive 18.2%".
void writeCall(HtmlWriter& html, const std::string& area, const std::string& call, const std::string& detail = "") {
  std::string text = area + " " + call;
  if (!detail.empty()) text += " " + detail;
  // Looked up from the call alone, not from the joined text. A call without a colour keeps the
  // plain class "call".
  const std::string_view colour = statusClass(call);
  html.element("span", text, {{"class", colour.empty() ? "call" : "call " + std::string(colour)}});
}

void writeCalls(HtmlWriter& html, const SummaryForEachPatient& patient) {
  html.open("td", {{"class", "calls"}});
  // DNA rows are named by the area searched and RNA rows by the gene; the somatic DNA rows alone
  // pass a detail, their mutant cell ratio.
  for (const auto& row : patient.germlineDNAResultMutAr) writeCall(html, row->areaSearched, row->allelicType);
  for (const auto& row : patient.somaticDNAResultMutAr)
    writeCall(html, row->areaSearched, row->diagnosis, row->mutantCellRatio);
  for (const auto& row : patient.germlineRNAResultMutAr) writeCall(html, row->gene, row->diagnosis);
  for (const auto& row : patient.somaticRNAResultMutAr) writeCall(html, row->gene, row->diagnosis);
  html.close();
}

void writeAnalysedRow(HtmlWriter& html, const SummaryForEachPatient& patient, std::size_t index) {
  html.open("tr", {{"class", "patient"}});
  // The index must be the one writePatientPage gets for this patient, as both build the anchor
  // from it.
  html.open("td", {{"class", "name"}}).element("a", patientName(patient), {{"href", "#" + patientAnchor(index)}});
  // The close() ends the name cell, since element() has already closed the link. Without a sample
  // the ID cell stays but is empty, which keeps the later cells under their headings.
  html.close().element("td", patient.sample ? patient.sample->id : "", {{"class", "name"}});
  html.element("td", patient.patientNo, {{"class", "number"}});
  html.element("td", "analysed");
  html.element("td", formatLong(patient.totalNumberOfReads), {{"class", "number"}});
  html.element("td", mappedPercent(patient) + "%", {{"class", "number"}});
  writeCalls(html, patient);
  html.close();
}

void writeFailedRow(HtmlWriter& html, const FailedPatient& patient) {
  // A failed patient is named after its first file; with no files the path is empty, and front()
  // is not reached.
  const std::string read1 = patient.files.empty() ? "" : patient.files.front().path;
  html.open("tr", {{"class", "failed"}});
  html.element("td", sampleName(std::filesystem::path(read1).filename().string()), {{"class", "name"}});
  html.element("td", "");
  html.element("td", patient.patientNo, {{"class", "number"}});
  html.element("td", "failed", {{"class", "status-red"}});
  // Read pairs and mapped share are left blank, so that the messages below land in the seventh
  // column, "Calls".
  html.element("td", "", {{"class", "number"}}).element("td", "", {{"class", "number"}});
  html.open("td").open("ul", {{"class", "messages"}});
  for (const std::string& message : patient.messages) html.element("li", message);
  // Ends the list, its cell and the row.
  html.close().close().close();
}

// The internal control of each fusion domain of a patient with one: its reads, and the
// detection limit they give in the domain's somatic RNA row.
void addControlBars(BarChart& chart, const SummaryForEachPatient& patient, const std::string& label) {
  // Collected before any bar is made, because the labels depend on how many domains have a
  // control.
  std::vector<MutDomainPtr> controlled;
  for (const MutDomainPtr& domain : patient.mutDomains) {
    // The emptiness test must stay ahead of front(), which is undefined on an empty vector.
    if (domain->type == vocabulary::kTypeFusionRNA && !domain->mutationMutAr.empty() &&
        namesInternalControl(*domain->mutationMutAr.front()))
      controlled.push_back(domain);
  }
  for (const MutDomainPtr& domain : controlled) {
    const Mutation& control = *domain->mutationMutAr.front();
    std::string text = formatLong(control.match) + " reads";
    // Rows are matched by the domain pointer and not by name, so two domains of the same name keep
    // their comments apart. Each matching comment is appended, as in "1200 reads, <comment>".
    for (const auto& row : patient.somaticRNAResultMutAr)
      if (row->mutDomain == domain && !row->comment.empty()) text += ", " + row->comment;
    // With one control the patient's label is enough; with two or more the domain name is added to
    // tell the bars apart.
    chart.bars.push_back({controlled.size() == 1 ? label : label + " " + domain->name,
                          static_cast<double>(control.match),
                          text,
                          "",
                          {},
                          ""});
  }
}

void writeRunPlots(HtmlWriter& html, const std::vector<SummaryForEachPatientPtr>& patients) {
  // The axis is fixed at 100, so a run where each patient maps poorly still shows short bars.
  BarChart mapped{"Read pairs mapped, per patient", "% of the patient's read pairs", {}, {}, 100.0, false};
  BarChart controls{"The internal control's reads, per patient", "read pairs", {}, {}, std::nullopt, true};
  for (const SummaryForEachPatientPtr& patient : patients) {
    const std::string label = patientName(*patient) + " (" + patient->patientNo + ")";
    // Without read pairs the share is 0, which avoids a division by zero. With 50 of 200 mapped it
    // is 100.0 * 50 / 200 = 25.
    const double percent = patient->totalNumberOfReads > 0 ? 100.0 * static_cast<double>(patient->readsMapped) /
                                                                 static_cast<double>(patient->totalNumberOfReads)
                                                           : 0.0;
    // The length comes from the unrounded share, the text from mappedPercent as in the table, so
    // both places print the same figure.
    mapped.bars.push_back({label, percent, mappedPercent(*patient) + "%", "", {}, ""});
    addControlBars(controls, *patient, label);
  }
  // Each chart in a column of its own, also when a long run splits it into parts.
  html.open("div", {{"class", "columns"}}).open("div");
  writeBarChart(html, mapped);
  html.close().open("div");
  // The column around this chart is opened even when no patient has a control, so the two closes
  // below fit either case.
  if (!controls.bars.empty()) writeBarChart(html, controls);
  html.close().close();
}

}  // namespace

void writeOverview(HtmlWriter& html, const std::vector<SummaryForEachPatientPtr>& patients,
                   const std::vector<FailedPatient>& failed) {
  html.open("section", {{"class", "overview"}}).element("h2", "Patients");
  html.element("p", formatLong(static_cast<std::int64_t>(patients.size())) + " analysed, " +
                        formatLong(static_cast<std::int64_t>(failed.size())) + " failed.");
  html.open("table", {{"class", "overview"}}).open("thead").open("tr");
  for (const char* heading : {"Sample", "Sample ID", "No.", "Status", "Read pairs", "Mapped", "Calls"})
    html.element("th", heading);
  // Ends the heading row and the table head before the body starts.
  html.close().close().open("tbody");
  for (std::size_t index = 0; index < patients.size(); ++index) writeAnalysedRow(html, *patients[index], index);
  for (const FailedPatient& patient : failed) writeFailedRow(html, patient);
  html.close().close();
  // With failed patients alone there is nothing to plot, and the section ends after the table.
  if (!patients.empty()) writeRunPlots(html, patients);
  html.close();
}

}  // namespace tavlo::report
