#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "calling/MainMutDictionary.h"
#include "calling/SummaryForEachPatient.h"
#include "platform/PlainValue.h"

namespace tavlo {

struct DocumentResults;

// A result document archived when the save command is given, to be written once the user has
// chosen where. `failure` says why archiving failed (empty when it worked).
struct PreparedResultDocument {
  std::vector<std::uint8_t> bytes;
  std::string failure;
};

// The first half of the save command: a root dictionary holding the patient list, the selected
// row and, when given, `provenance` (under the root's "provenance" key) is archived at once, so
// later changes to the records do not reach the file.
PreparedResultDocument prepareResultDocument(const std::vector<SummaryForEachPatientPtr>& summaryForEachPatientMutAr,
                                             std::int64_t selectedPatientRowNo,
                                             const platform::PlainValue* provenance = nullptr);

// The same for a run: the new root dictionary also replaces the run's mainMutDictionary.
PreparedResultDocument prepareResultDocument(DocumentResults& results,
                                             const platform::PlainValue* provenance = nullptr);

// The second half, after the user chose `path`: writes the archive as an output
// (platform::writeOutputFile). A regular file, or none yet, is written atomically (a temporary
// file in the target's folder, flushed to disk, then renamed over the target), so an existing
// file there is replaced whole, with its owner and mode, or stays as it was; a read-only file is
// refused; a device or a FIFO is written in place, never renamed over. False with "The results
// could not be saved to <path>: <reason>" when archiving or writing failed; no temporary file is
// left behind.
[[nodiscard]] bool writeResultDocument(const PreparedResultDocument& document, const std::filesystem::path& path,
                                       std::string& message);

// What a result document holds, as it was read.
struct ResultDocumentContents {
  std::vector<SummaryForEachPatientPtr> summaryForEachPatientMutAr;  // none stored: empty
  // Taken as stored (none stored: 0), so it may name no record.
  std::int64_t selectedPatientRowNo = 0;
  MainMutDictionary mainMutDictionary;  // the root dictionary, with the keys it stored

  // The stored provenance; null for a document saved without one.
  const platform::PlainValue* provenance() const {
    return mainMutDictionary.provenance ? &*mainMutDictionary.provenance : nullptr;
  }
};

// Opening a result document (the "TAVLOFile" type). False with "The file <path> is not a
// readable result document: <reason>" when the file cannot be read, is no keyed archive, or does
// not hold a well-formed result document; `contents` is then untouched.
[[nodiscard]] bool readResultDocument(const std::filesystem::path& path, ResultDocumentContents& contents,
                                      std::string& message);

// The same for a run: the document's root dictionary becomes the run's mainMutDictionary, and
// its patient list and selected row the run's. `canMakeSummaryTable` tells whether a record was
// restored. On false the run is untouched and the document is not to be opened.
[[nodiscard]] bool readResultDocument(const std::filesystem::path& path, DocumentResults& results,
                                      bool& canMakeSummaryTable, std::string& message);

}  // namespace tavlo
