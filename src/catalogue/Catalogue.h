#pragma once

#include <filesystem>
#include <string>

#include "catalogue/MutDomain.h"

namespace tavlo {

// A catalogue as it was read: its domains, never changed once read, and what identifies the
// bytes they were parsed from. Shared by every patient of every job of a document; each
// patient's record counts into a copy of the domains of its own.
struct Catalogue {
  std::filesystem::path path;
  MutDomainList mutDomains;
  std::string sha256;         // of the bytes parsed
  std::string thresholdLine;  // their first line, without its line end
};

}  // namespace tavlo
