#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PlainValue.h"

namespace tavlo {

struct DocumentResults;

// A result document archived when the save command is given, to be written once the user has
// chosen where. `failure` says why archiving failed (empty when it worked).
struct PreparedResultDocument {
  std::vector<std::uint8_t> bytes;
  std::string failure;
};

// The first half of the save command: a new root dictionary holding the run's patient list and
// selected row replaces the run's mainMutDictionary and is archived at once, so later changes
// to the run do not reach the file.
// `provenance`, when given, goes under the root's "provenance" key.
PreparedResultDocument prepareResultDocument(DocumentResults& results,
                                             const platform::PlainValue* provenance = nullptr);

// The second half, after the user chose `path`: writes the archive atomically (a temporary file
// in the target's folder, flushed to disk, then renamed over the target), so an existing file
// there is replaced whole or stays as it was. False with "The results could not be saved to
// <path>: <reason>" when archiving or writing failed; no temporary file is left behind.
[[nodiscard]] bool writeResultDocument(const PreparedResultDocument& document, const std::filesystem::path& path,
                                       std::string& message);

// Opening a result document (the "TAVLOFile" type): reads the file, makes its root dictionary the
// run's mainMutDictionary, and sets the run's patient list (none stored: empty) and selected row
// (none stored: 0; a row that names no record: -1). `canMakeSummaryTable` tells whether a record
// was restored. False with "The file <path> is not a readable result document: <reason>" when the
// file cannot be read, is no keyed archive, or does not hold a well-formed result document; the
// run is then untouched and the document is not to be opened.
[[nodiscard]] bool readResultDocument(const std::filesystem::path& path, DocumentResults& results,
                                      bool& canMakeSummaryTable, std::string& message);

}  // namespace tavlo
