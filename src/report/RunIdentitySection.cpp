/*
 * Writes the "Run" section from a provenance in which any part may be missing. textAt and arrayAt
 * turn a missing object or key into an empty text or a null array, so the writers can pass on
 * whatever a lookup gave. writeRunIdentity sets the order: the list of terms, then the settings,
 * the merged documents and the notes, as far as they are recorded. Each helper closes the elements
 * it opened, which the closing calls of its caller rely on.
 */
#include <set>

#include "report/ReportSections.h"

namespace tavlo::report {

namespace {

using platform::PlainValue;

// A null object, an absent key and a value that is not text all give the empty string, so a
// recorded empty text looks the same as a missing one.
std::string textAt(const PlainValue* object, std::string_view key) {
  const PlainValue* value = object ? object->find(key) : nullptr;
  return value && value->text() ? *value->text() : std::string();
}

// Null means that there is no array under the key, which is not the same as an empty array:
// writeNotes has to test for both.
const PlainValue::Array* arrayAt(const PlainValue* object, std::string_view key) {
  const PlainValue* value = object ? object->find(key) : nullptr;
  return value ? value->array() : nullptr;
}

std::string joined(const PlainValue::Array* texts) {
  std::string line;
  if (!texts) return line;
  for (const PlainValue& text : *texts) {
    // Skipped before the separator is added, so an entry without text leaves no double space.
    if (!text.text()) continue;
    if (!line.empty()) line += ' ';
    line += *text.text();
  }
  return line;
}

// One term of the identity; an empty value is shown as not recorded.
void writeTerm(HtmlWriter& html, std::string_view term, const std::string& value, std::string_view valueClass = "") {
  html.element("dt", term);
  if (value.empty()) {
    html.element("dd", "not recorded", {{"class", "unknown"}});
  } else {
    html.element("dd", value, {{"class", std::string(valueClass)}});
  }
}

void writeSettings(HtmlWriter& html, const PlainValue::Array& preferences) {
  html.open("table", {{"class", "settings"}}).element("caption", "Settings the run read");
  html.open("thead").open("tr").element("th", "Setting").element("th", "Value").element("th", "Kind");
  // The two closes end the header row and the thead; the tbody and the table stay open until the
  // two closes after the loop.
  html.element("th", "Source").close().close().open("tbody");
  for (const PlainValue& preference : preferences) {
    html.open("tr").element("td", textAt(&preference, "key"));
    html.element("td", textAt(&preference, "value"), {{"class", "name"}});
    html.element("td", textAt(&preference, "kind")).element("td", textAt(&preference, "source")).close();
  }
  html.close().close();
}

void writeNotes(HtmlWriter& html, const PlainValue* provenance) {
  const PlainValue::Array* notes = arrayAt(provenance, "notes");
  // Returns before anything is opened, so a run without notes gets no empty box with a heading.
  if (!notes || notes->empty()) return;
  html.open("div", {{"class", "notes"}}).element("h3", "Notes").open("ul");
  for (const PlainValue& note : *notes)
    if (note.text()) html.element("li", *note.text());
  html.close().close();
}

void writeMergedDocuments(HtmlWriter& html, const PlainValue::Array& documents) {
  html.open("table", {{"class", "documents"}}).element("caption", "Documents merged");
  html.open("thead").open("tr").element("th", "Document").element("th", "Made by").element("th", "Started");
  html.element("th", "Catalogue SHA-256 or the document's").close().close().open("tbody");
  for (const PlainValue& document : documents) {
    // Null for a document saved without a provenance: its row then shows only the path and the
    // document's own digest.
    const PlainValue* own = document.find("provenance");
    const PlainValue* catalogue = own ? own->find("catalogue") : nullptr;
    const std::string program = textAt(own, "program");
    html.open("tr").element("td", textAt(&document, "path"), {{"class", "path"}});
    html.element("td", program.empty() ? "" : program + " " + textAt(own, "version"));
    // A run has "startTime" and a merge has "time"; where only one is recorded, joining the two
    // texts gives that one without a test.
    html.element("td", own ? textAt(own, "startTime") + textAt(own, "time") : "");
    // The document's digest stands in only when no catalogue is recorded at all. A catalogue
    // without a digest leaves the cell empty.
    html.element("td", catalogue ? textAt(catalogue, "sha256") : textAt(&document, "sha256"), {{"class", "digest"}});
    html.close();
  }
  html.close().close();
}

// The folders the analysed patients' files lie in, each once, in the patients' order.
std::string runFolders(const std::vector<SummaryForEachPatientPtr>& patients) {
  std::set<std::string> seen;
  std::string folders;
  for (const SummaryForEachPatientPtr& patient : patients) {
    // The set only tells whether a folder was seen; the text is built alongside because a set
    // would give the folders sorted. Folders b, a, b become "b; a".
    if (!seen.insert(patient->fastqFileDir).second) continue;
    if (!folders.empty()) folders += "; ";
    folders += patient->fastqFileDir;
  }
  return folders;
}

}  // namespace

void writeRunIdentity(HtmlWriter& html, const PlainValue* provenance,
                      const std::vector<SummaryForEachPatientPtr>& patients) {
  html.open("section", {{"class", "identity"}}).element("h2", "Run");
  if (!provenance) {
    html.element("p", "No provenance recorded: the results were saved without one.", {{"class", "unknown"}});
  }
  // Opened even without a provenance, since the run folder comes from the patients and not from
  // it.
  html.open("dl", {{"class", "identity"}});
  if (provenance) {
    writeTerm(html, "Program", textAt(provenance, "program") + " " + textAt(provenance, "version"));
    writeTerm(html, "Command line", joined(arrayAt(provenance, "commandLine")), "path");
  }
  // The presence of this array is what marks a merge, which has one time and no catalogue of its
  // own to show.
  const PlainValue::Array* documents = arrayAt(provenance, "documents");
  if (documents) {
    writeTerm(html, "Merged", textAt(provenance, "time"));
  } else if (provenance) {
    writeTerm(html, "Started", textAt(provenance, "startTime"));
    writeTerm(html, "Ended", textAt(provenance, "endTime"));
    const PlainValue* catalogue = provenance->find("catalogue");
    writeTerm(html, "Catalogue", textAt(catalogue, "path"), "path");
    writeTerm(html, "Catalogue's first line", textAt(catalogue, "thresholdLine"));
    writeTerm(html, "Catalogue SHA-256", textAt(catalogue, "sha256"), "digest");
  }
  // With no analysed patient the text is empty and the term reads "not recorded".
  writeTerm(html, "Run folder", runFolders(patients), "path");
  html.close();
  if (const PlainValue::Array* preferences = arrayAt(provenance, "preferences")) writeSettings(html, *preferences);
  if (documents) writeMergedDocuments(html, *documents);
  writeNotes(html, provenance);
  html.close();
}

}  // namespace tavlo::report
