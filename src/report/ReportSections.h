#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "calling/FailedPatients.h"
#include "calling/SummaryForEachPatient.h"
#include "platform/PlainValue.h"
#include "report/HtmlWriter.h"

// The parts of the run report, each written into the one document.
namespace tavlo::report {

// The style sheet, for the screen and for A4 paper.
std::string reportStyleSheet();

// The run's identity from its provenance (a run's or a merge's; none for a document saved
// without one) and the folders its patients' files lie in.
void writeRunIdentity(HtmlWriter& html, const platform::PlainValue* provenance,
                      const std::vector<SummaryForEachPatientPtr>& patients);
// One row per patient, analysed or failed, with its calls; then the run's own plots.
void writeOverview(HtmlWriter& html, const std::vector<SummaryForEachPatientPtr>& patients,
                   const std::vector<FailedPatient>& failed);
// One patient's page: its files and totals, quality figures, the four result tables, every
// entry's figures and the patient's plots.
void writePatientPage(HtmlWriter& html, const SummaryForEachPatient& patient, std::size_t index);
void writePatientPlots(HtmlWriter& html, const SummaryForEachPatient& patient);

// The id of the page of the patient at `index` of the run: patient numbers repeat in merged results.
std::string patientAnchor(std::size_t index);
// The name a patient is shown by: its sample sheet's name, else the one of its file names.
std::string patientName(const SummaryForEachPatient& patient);
// The class that colours a result text as the window colours it ("status-red"), empty for black.
std::string_view statusClass(std::string_view resultText);

}  // namespace tavlo::report
