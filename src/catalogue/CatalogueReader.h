#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/Catalogue.h"
#include "catalogue/MutDomain.h"

namespace tavlo {

// Reads the catalogue file into domains with their entries, each entry's core cut out and
// its wildcard flags set. False, with a message a user can act on, when the file cannot be
// read or is no regular file, holds no domain with an entry, or an entry cannot be given a core.
[[nodiscard]] bool setUpMutDomainsMutAr(const std::filesystem::path& path, MutDomainList& domains,
                                        std::string& message);

// The catalogue at `path` read as setUpMutDomainsMutAr reads it, with the digest and the first
// line of its bytes. Null, with the message, when it is unusable.
[[nodiscard]] std::shared_ptr<const Catalogue> readCatalogue(const std::filesystem::path& path, std::string& message);

// Where the bundled catalogue lies for a program in `executableDir`: ../share/tavlo/ beside
// it (installed, and in the build tree), else the source tree's resources/.
std::filesystem::path defaultCataloguePath(const std::filesystem::path& executableDir);

}  // namespace tavlo
