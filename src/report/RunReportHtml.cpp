/*
 * Assembles the whole report from top to bottom in one HtmlWriter: the head with its style sheet,
 * the front section, then the patients' pages in the order given. The section writers append to
 * the same writer and must leave its open elements as they found them, because the close calls
 * here depend on the nesting.
 */
#include "report/RunReportHtml.h"

#include "report/ReportSections.h"

namespace tavlo {

namespace {

using platform::PlainValue;

// "Tavlo run report: tavlo-cli analyze, 2026-12-18T20:00:16Z".
std::string titleOf(const PlainValue* provenance) {
  std::string title = "Tavlo run report";
  const PlainValue* time = provenance ? provenance->find("startTime") : nullptr;
  // Looked up only when the "startTime" key is absent.
  if (provenance && !time) time = provenance->find("time");  // a merge's
  if (time && time->text()) title += ", " + *time->text();
  return title;
}

}  // namespace

std::string makeRunReportHtml(const std::vector<SummaryForEachPatientPtr>& patients, const PlainValue* provenance) {
  report::HtmlWriter html;
  const std::string title = titleOf(provenance);
  html.markup("<!DOCTYPE html>\n");
  html.open("html", {{"lang", "en"}}).open("head");
  html.empty("meta", {{"charset", "utf-8"}});
  html.empty("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}});
  html.element("title", title);
  // HTML decodes no character references inside a style element, so the CSS, with its quotes and
  // ">", has to go in as raw markup.
  html.open("style").markup(report::reportStyleSheet()).close();
  html.close().open("body").open("section", {{"class", "front"}}).element("h1", title);
  report::writeRunIdentity(html, provenance, patients);
  report::writeOverview(html, patients, failedPatients(provenance));
  html.close();
  for (std::size_t index = 0; index < patients.size(); ++index) report::writePatientPage(html, *patients[index], index);
  return html.finish();
}

}  // namespace tavlo
