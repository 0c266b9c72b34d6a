#pragma once

#include <string>
#include <vector>

#include "document/AnalysisJob.h"

namespace tavlo {

// Why a job cannot start with these paths, which its result document and JSON would hold:
// the run folder `folder`, every input of `patients` (each lane's, and pairs left out) and the
// working folder `workingDirectory` (when not empty) must be UTF-8. Empty when they are.
std::string notUtf8JobPathReason(const std::string& folder, const std::vector<JobPatient>& patients,
                                 const std::string& workingDirectory);

}  // namespace tavlo
