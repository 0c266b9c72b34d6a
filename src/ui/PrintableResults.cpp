/*
 * Builds the HTML page that prints the selected patients. The exported function wraps one section
 * per patient in a page; each section turns the four result lists into rows of plain strings, and
 * a shared table builder writes them out. Text from the records is escaped at the point where it
 * enters the markup, so the strings handed along before that stay unescaped and must not be
 * escaped by the caller.
 */
#include "ui/PrintableResults.h"

#include "calling/ResultCells.h"
#include "platform/NumberFormat.h"
#include "ui/RunOverview.h"

namespace tavlo {
namespace {

// Works in one pass over the bytes, so an ampersand it has written is not escaped again, and the
// bytes of a multi-byte UTF-8 character pass through unchanged.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The style-sheet form of the colours in rgbOf, to be kept in step with it: orange's green part of
// 0.5 is 80 in hexadecimal.
std::string hexOf(TextColour colour) {
  switch (colour) {
    case TextColour::blue: return "#0000ff";
    case TextColour::red: return "#ff0000";
    case TextColour::orange: return "#ff8000";
    case TextColour::black: break;
  }
  return "#000000";
}

// A cell; `coloured` cells take the colour of their text, as in the window's tables.
std::string cell(const std::string& text, bool coloured) {
  if (!coloured) return "<td>" + escaped(text) + "</td>";
  return "<td style=\"color:" + hexOf(textColourForResultText(text)) + "\">" + escaped(text) + "</td>";
}

// Nothing compares the lengths of `headers` and a row, so the caller must give each row its cells
// in header order. Without rows the table still shows its title and headers.
std::string table(const std::string& title, const std::vector<std::string>& headers,
                  const std::vector<std::vector<std::string>>& rows, bool coloured) {
  std::string html = "<h3>" + escaped(title) + "</h3>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>";
  for (const std::string& header : headers) html += "<th>" + escaped(header) + "</th>";
  html += "</tr>\n";
  for (const auto& row : rows) {
    html += "<tr>";
    for (const std::string& text : row) html += cell(text, coloured);
    html += "</tr>\n";
  }
  return html + "</table>\n";
}

std::string patientSection(const SummaryForEachPatient& p) {
  std::string heading = "Patient " + p.patientNo + " — " + shownSampleName(p);
  if (p.sample && !p.sample->id.empty()) heading += " (" + p.sample->id + ")";
  std::string html = "<h2>" + escaped(heading) + "</h2>\n<p>" + escaped(p.file1) + "<br>" + escaped(p.file2) +
                     "<br>Total reads " + formatLong(p.totalNumberOfReads) + ", mapped " + formatLong(p.readsMapped) +
                     ", not mapped " + formatLong(p.readsFailedToBeMapped) + "</p>\n";
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : p.germlineDNAResultMutAr) rows.push_back({row->areaSearched, row->allelicType});
  html += table("Germline DNA", {"Area", "Allele type"}, rows, false);
  rows.clear();
  // The somatic DNA row carries its false positive rate in `comment`, hence the last header below.
  for (const auto& row : p.somaticDNAResultMutAr)
    rows.push_back({row->areaSearched, row->diagnosis, row->mutantCellRatio, row->comment});
  html += table("Somatic DNA", {"Area", "Diagnosis", "Mutant cell ratio", "False positive rate"}, rows, true);
  rows.clear();
  for (const auto& row : p.germlineRNAResultMutAr)
    rows.push_back({row->gene, row->diagnosis, row->numberOfReads, row->comment});
  html += table("Germline RNA", {"Gene", "Diagnosis", "Reads", "Comment"}, rows, true);
  rows.clear();
  for (const auto& row : p.somaticRNAResultMutAr)
    rows.push_back({row->gene, row->diagnosis, row->numberOfReads, row->comment});
  return html + table("Somatic RNA", {"Gene", "Diagnosis", "Reads", "Comment"}, rows, true);
}

}  // namespace

std::string printableResultsHtml(const std::vector<SummaryForEachPatientPtr>& patients,
                                 const std::set<std::size_t>& selectedRows) {
  std::string html = "<html><body>\n";
  // The set iterates in ascending order, which gives the list order; a row past the end of the
  // list is skipped.
  for (std::size_t row : selectedRows)
    if (row < patients.size()) html += patientSection(*patients[row]);
  return html + "</body></html>\n";
}

}  // namespace tavlo
