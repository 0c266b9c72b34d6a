#pragma once

#include <string>
#include <vector>

#include "calling/SummaryForEachPatient.h"
#include "platform/PlainValue.h"

namespace tavlo {

// The run report: one self-contained HTML document (its style sheet and every plot, as inline
// SVG, inside it; no script, no reference to another file or to the network) that a lab reads
// on screen or prints to A4. It shows the run's identity from the provenance (a run's or a
// merge's; none for results saved without one), an overview of every patient, analysed or
// failed (the failed ones from the provenance), with their calls and the run's plots, and then a
// page per analysed patient with its quality figures, the four result tables as the window
// shows them, every entry's figures and the patient's plots.
std::string makeRunReportHtml(const std::vector<SummaryForEachPatientPtr>& patients,
                              const platform::PlainValue* provenance);

}  // namespace tavlo
