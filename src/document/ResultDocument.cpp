#include "document/ResultDocument.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "calling/ResultArchiveCoding.h"
#include "platform/AtomicFileWriter.h"
#include "platform/KeyedArchivePlist.h"
#include "scan/MainRoutine.h"

namespace tavlo {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, refused when it is no regular file or larger than a document may be.
bool readWholeFile(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (error) {
    reason = "it cannot be read (" + error.message() + ")";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    reason = "it is not a regular file";
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    reason = "it cannot be read (" + lastError().message() + ")";
    return false;
  }
  // Read one byte past the bound, so that a file growing while it is read is still caught.
  bytes.clear();
  std::uint8_t buffer[64 * 1024];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + count);
    if (bytes.size() > platform::kMaxPropertyListBytes) {
      reason = "it is larger than the 64 MiB a result document may have";
      return false;
    }
  }
  if (std::ferror(file.get())) {
    reason = "it cannot be read (" + lastError().message() + ")";
    return false;
  }
  return true;
}

}  // namespace

PreparedResultDocument prepareResultDocument(MainRoutine& mainRoutine) {
  mainRoutine.mainMutDictionary =
      MainMutDictionary{mainRoutine.summaryForEachPatientMutAr, mainRoutine.selectedPatientRowNo};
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

bool readResultDocument(const fs::path& path, MainRoutine& mainRoutine, bool& canMakeSummaryTable,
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
