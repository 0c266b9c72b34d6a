#include <cstddef>
#include <cstdint>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "calling/ClipboardReport.h"
#include "calling/MachineReadableOutputs.h"
#include "calling/ResultArchiveCoding.h"
#include "platform/Utf8.h"
#include "report/RunReportHtml.h"

// Every document the reader accepts is written as the report of all its patients, the JSON, the
// long table and the HTML run report, as `show` writes them. The reader's bound on a document's expanded size is what
// keeps these within the run's memory and time limits, however the document shares its objects.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavlo::MainMutDictionary root;
  std::string message;
  if (!tavlo::unarchiveObjectWithData(std::span(data, size), root, message)) return 0;
  const std::vector<tavlo::SummaryForEachPatientPtr> patients =
      root.summaryForEachPatientMutAr.value_or(std::vector<tavlo::SummaryForEachPatientPtr>{});
  std::vector<std::size_t> rows(patients.size());
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  const std::string report = tavlo::makeClipboardReport(patients, std::set<std::size_t>(rows.begin(), rows.end()));
  if (!patients.empty() && report.empty()) __builtin_trap();  // patients, yet no report
  const std::string json = tavlo::makeRunJson(patients, root.provenance ? &*root.provenance : nullptr);
  if (json.empty()) __builtin_trap();
  (void)tavlo::makeLongTable(patients, root.provenance ? &*root.provenance : nullptr);
  // Whatever the document's texts hold, the report stays UTF-8 and has a page per patient: no
  // text of the document can open or close an element.
  const std::string html = tavlo::makeRunReportHtml(patients, root.provenance ? &*root.provenance : nullptr);
  if (!tavlo::platform::isValidUtf8(html)) __builtin_trap();
  std::size_t pages = 0;
  for (std::size_t at = html.find("<section class=\"patient\""); at != std::string::npos;
       at = html.find("<section class=\"patient\"", at + 1))
    ++pages;
  if (pages != patients.size()) __builtin_trap();
  return 0;
}
