/*
 * Turns patient records into the bytes of a result document, writes them to a file and reads such
 * a file back. Preparing and writing are separate steps: a failed encoding is carried inside the
 * prepared document and becomes a message only when that document is written. Reading runs the
 * other way, from the whole file through the unarchiver to the caller's results, which change only
 * once both steps have succeeded.
 */
#include "document/ResultDocument.h"

#include <system_error>

#include "calling/ResultArchiveCoding.h"
#include "platform/OutputFile.h"
#include "platform/KeyedArchivePlist.h"
#include "platform/NumberFormat.h"
#include "platform/WholeFileReader.h"
#include "document/DocumentResults.h"

namespace tavlo {

namespace fs = std::filesystem;

namespace {

// The whole file, refused when it is no regular file or larger than a document may be.
bool readWholeFile(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
  std::string content;
  int error = 0;
  switch (platform::readWholeRegularFile(path, content, platform::kMaxPropertyListBytes, error)) {
    case platform::WholeFileResult::read:
      bytes.assign(content.begin(), content.end());
      return true;
    case platform::WholeFileResult::notRegularFile: reason = "it is not a regular file"; return false;
    case platform::WholeFileResult::tooLarge:
      reason = "it is larger than the " + formatLong(platform::kMaxPropertyListMiB) + " MiB a result document may have";
      return false;
    case platform::WholeFileResult::cannotOpen:
    // Both leave the switch for the shared message below, the only one that uses the system's
    // error number.
    case platform::WholeFileResult::cannotRead: break;
  }
  reason = "it cannot be read (" + std::generic_category().message(error) + ")";
  return false;
}

MainMutDictionary rootOf(const std::vector<SummaryForEachPatientPtr>& records, std::int64_t selectedRow,
                         const platform::PlainValue* provenance) {
  // The provenance is copied into the root, so the caller's value need not outlive it; a null
  // pointer leaves the entry unset.
  return MainMutDictionary{records, selectedRow, provenance ? std::optional(*provenance) : std::nullopt};
}

PreparedResultDocument archive(const MainMutDictionary& root) {
  PreparedResultDocument document;
  // A failed encoding leaves no partial bytes behind, only the reason in `failure`.
  if (!archivedDataWithRootObject(root, document.bytes, document.failure)) document.bytes.clear();
  return document;
}

}  // namespace

PreparedResultDocument prepareResultDocument(const std::vector<SummaryForEachPatientPtr>& summaryForEachPatientMutAr,
                                             std::int64_t selectedPatientRowNo,
                                             const platform::PlainValue* provenance) {
  return archive(rootOf(summaryForEachPatientMutAr, selectedPatientRowNo, provenance));
}

PreparedResultDocument prepareResultDocument(DocumentResults& results, const platform::PlainValue* provenance) {
  // The root is stored before it is encoded, so `results` holds the new one even when the archive
  // fails.
  results.mainMutDictionary =
      rootOf(results.summaryForEachPatientMutAr, results.selectedPatientRowNo, provenance);
  return archive(results.mainMutDictionary);
}

bool writeResultDocument(const PreparedResultDocument& document, const fs::path& path, std::string& message) {
  // A reason left by the preparation skips the write altogether, so a file already at `path` is
  // not touched.
  std::string reason = document.failure;
  if (reason.empty()) {
    const std::string_view bytes(reinterpret_cast<const char*>(document.bytes.data()), document.bytes.size());
    if (platform::writeOutputFile(path, bytes, reason)) return true;
  }
  message = "The results could not be saved to " + path.string() + ": " + reason;
  return false;
}

bool readResultDocument(const fs::path& path, ResultDocumentContents& contents, std::string& message) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  MainMutDictionary root;
  // The unarchiver runs only on a file that was read whole, so `reason` comes from the first step
  // that failed.
  if (!readWholeFile(path, bytes, reason) || !unarchiveObjectWithData(bytes, root, reason)) {
    message = "The file " + path.string() + " is not a readable result document: " + reason;
    return false;
  }
  // A document without a record list reads as one with no patients, not as an error.
  contents.summaryForEachPatientMutAr =
      root.summaryForEachPatientMutAr.value_or(std::vector<SummaryForEachPatientPtr>{});
  // Taken as stored: the window shows no current patient for a row that names no record.
  contents.selectedPatientRowNo = root.selectedPatientRowNo.value_or(0);
  // Moved last, because the two fields above are copied out of `root`.
  contents.mainMutDictionary = std::move(root);
  return true;
}

bool readResultDocument(const fs::path& path, DocumentResults& results, bool& canMakeSummaryTable,
                        std::string& message) {
  // Read into a local first: on failure `results` and `canMakeSummaryTable` keep their values.
  ResultDocumentContents contents;
  if (!readResultDocument(path, contents, message)) return false;
  // Taken before the records are moved out below, after which the list could no longer be asked.
  canMakeSummaryTable = !contents.summaryForEachPatientMutAr.empty();
  results.mainMutDictionary = std::move(contents.mainMutDictionary);
  results.summaryForEachPatientMutAr = std::move(contents.summaryForEachPatientMutAr);
  results.selectedPatientRowNo = contents.selectedPatientRowNo;
  return true;
}

}  // namespace tavlo
