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

// Where the bundled catalogue lies for a program in `executableDir`: share/tavlo/ beside its
// bin/, the layout of an installation and of the build tree alike, and nowhere else: a program
// copied away from its installation must not quietly read a source checkout's catalogue.
std::filesystem::path defaultCataloguePath(const std::filesystem::path& executableDir);

// The bundled catalogue of a program in `executableDir`, if it is there; false when it is not,
// with a message naming the path looked at.
[[nodiscard]] bool findDefaultCatalogue(const std::filesystem::path& executableDir, std::filesystem::path& found,
                                        std::string& message);

}  // namespace tavlo
