#pragma once

#include <string>
#include <vector>

namespace tavlo {

// How lists and window titles name files: by their last path components, the folder and the
// file at least, and as many more as it takes to tell every path of `paths` apart (two runs
// both write Delta_S1_L001_R1_001.fastq.gz). The labels are in the order of `paths`.
std::vector<std::string> distinctPathLabels(const std::vector<std::string>& paths);

// The name a save or export panel proposes: the run folder's name with `extension` ("Results"
// when the document has no folder), "run7.tavlo" for /data/run7.
std::string proposedFileName(const std::string& folder, const std::string& extension);

}  // namespace tavlo
