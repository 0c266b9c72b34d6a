#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlainValue.h"

namespace tavlo {

// A patient whose analysis failed, as a run's provenance recorded it: the failed patients have no
// record of their own, so the machine-readable outputs learn of them only from the provenance.
struct FailedPatient {
  struct File {
    std::string path;
    std::optional<std::int64_t> size;  // none when the provenance recorded no size
  };
  std::string patientNo;
  std::vector<File> files;
  std::vector<std::string> messages;
};

// The failed patients of a run's provenance in its order; none without a provenance or for a
// merge's, which records documents instead of patients.
std::vector<FailedPatient> failedPatients(const platform::PlainValue* provenance);

}  // namespace tavlo
