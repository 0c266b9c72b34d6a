#include "document/ResultDocument.h"

#include <system_error>

#include "calling/ResultArchiveCoding.h"
#include "platform/AtomicFileWriter.h"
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
    case platform::WholeFileResult::cannotRead: break;
  }
  reason = "it cannot be read (" + std::generic_category().message(error) + ")";
  return false;
}

}  // namespace

PreparedResultDocument prepareResultDocument(DocumentResults& mainRoutine, const platform::PlainValue* provenance) {
  mainRoutine.mainMutDictionary =
      MainMutDictionary{mainRoutine.summaryForEachPatientMutAr, mainRoutine.selectedPatientRowNo,
                        provenance ? std::optional(*provenance) : std::nullopt};
  PreparedResultDocument document;
  if (!archivedDataWithRootObject(mainRoutine.mainMutDictionary, document.bytes, document.failure))
    document.bytes.clear();
  return document;
}

bool writeResultDocument(const PreparedResultDocument& document, const fs::path& path, std::string& message) {
  std::string reason = document.failure;
  if (reason.empty()) {
    const std::string_view bytes(reinterpret_cast<const char*>(document.bytes.data()), document.bytes.size());
    if (platform::writeFileAtomically(path, bytes, reason)) return true;
  }
  message = "The results could not be saved to " + path.string() + ": " + reason;
  return false;
}

bool readResultDocument(const fs::path& path, DocumentResults& mainRoutine, bool& canMakeSummaryTable,
                        std::string& message) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  MainMutDictionary root;
  if (!readWholeFile(path, bytes, reason) || !unarchiveObjectWithData(bytes, root, reason)) {
    message = "The file " + path.string() + " is not a readable result document: " + reason;
    return false;
  }
  std::vector<SummaryForEachPatientPtr> records =
      root.summaryForEachPatientMutAr.value_or(std::vector<SummaryForEachPatientPtr>{});
  // Taken as stored: the window shows no current patient for a row that names no record.
  const std::int64_t row = root.selectedPatientRowNo.value_or(0);
  canMakeSummaryTable = !records.empty();
  mainRoutine.mainMutDictionary = std::move(root);
  mainRoutine.summaryForEachPatientMutAr = std::move(records);
  mainRoutine.selectedPatientRowNo = row;
  return true;
}

}  // namespace tavlo
