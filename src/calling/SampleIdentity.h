#pragma once

#include <string>

namespace tavlo {

// A patient's row of the run's sample sheet: its Sample_ID, and its Sample_Name and
// Sample_Project where the sheet has those columns (empty otherwise).
struct SampleIdentity {
  std::string id;
  std::string name;
  std::string project;
  bool operator==(const SampleIdentity&) const = default;
};

}  // namespace tavlo
