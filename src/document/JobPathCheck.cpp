/*
 * Finds the first path of a job that is not UTF-8 and returns the reason for it, or an empty
 * string when there is none. The run folder is checked first, then the inputs patient by patient,
 * then the working folder.
 */
#include "document/JobPathCheck.h"

#include <filesystem>

#include "platform/Utf8.h"

namespace tavlo {

namespace {

std::vector<std::string> inputNames(const JobPatient& patient) {
  std::vector<std::string> names = {patient.read1Name, patient.read2Name};
  for (const LaneFiles& lane : patient.lanes) {
    names.push_back(lane.read1Name);
    names.push_back(lane.read2Name);
  }
  names.insert(names.end(), patient.pairsNotAnalysed.begin(), patient.pairsNotAnalysed.end());
  return names;
}

}  // namespace

std::string notUtf8JobPathReason(const std::string& folder, const std::vector<JobPatient>& patients,
                                 const std::string& workingDirectory) {
  // The folder first: an input in a folder that is not UTF-8 is not either.
  if (std::string reason = platform::notUtf8PathReason("The run folder", folder); !reason.empty()) return reason;
  for (const JobPatient& patient : patients) {
    for (const std::string& name : inputNames(patient)) {
      // Joined to the folder "/run", an empty name would give "/run/", which names no input.
      if (name.empty()) continue;
      // An absolute name replaces the folder: "/run" with "/data/a.fq" gives "/data/a.fq".
      const std::string path = (std::filesystem::path(folder) / name).string();
      if (std::string reason = platform::notUtf8PathReason("The input", path); !reason.empty()) return reason;
    }
  }
  return platform::notUtf8PathReason("The working folder", workingDirectory);
}

}  // namespace tavlo
