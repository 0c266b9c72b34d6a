#include "document/ResultDocument.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <span>
#include <system_error>

#include "calling/ResultArchiveCoding.h"
#include "platform/KeyedArchivePlist.h"
#include "platform/NumberFormat.h"
#include "scan/MainRoutine.h"

namespace tavlo {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Writes `bytes` to a new file beside `target` and renames it over the target once it is on disk.
bool writeFileAtomically(const fs::path& target, std::span<const std::uint8_t> bytes, std::error_code& error) {
  static std::atomic<std::int64_t> serial{0};
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder / ("." + target.filename().string() + ".saving-" + formatLong(::getpid()) + "-" +
                          formatLong(serial.fetch_add(1)));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      error = lastError();
      return false;
    }
  }
  if (fd < 0) {
    error = std::make_error_code(std::errc::file_exists);
    return false;
  }
  auto abandon = [&](std::error_code cause) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    error = cause;
    return false;
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return abandon(lastError());
    }
    written += static_cast<std::size_t>(count);
  }
  if (::fsync(fd) != 0) return abandon(lastError());
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon(lastError());
  std::error_code renameError;
  fs::rename(temporary, target, renameError);
  if (renameError) return abandon(renameError);
  // The rename is on disk once the folder is; a failure here no longer endangers either file.
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return true;
}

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
  mainRoutine.mainMutDictionary = MainMutDictionary{mainRoutine.summaryForEachPatientMutAr, mainRoutine.selectedPatientRowNo};
  PreparedResultDocument document;
  if (!archivedDataWithRootObject(mainRoutine.mainMutDictionary, document.bytes, document.failure)) {
    document.bytes.clear();
    if (document.failure.empty()) document.failure = "the results could not be archived";
  }
  return document;
}

bool writeResultDocument(const PreparedResultDocument& document, const fs::path& path, std::string& message) {
  std::string reason = document.failure;
  if (reason.empty()) {
    std::error_code error;
    if (!writeFileAtomically(path, document.bytes, error)) reason = error.message();
  }
  if (reason.empty()) return true;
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
  std::vector<SummaryForEachPatientPtr> records = root.summaryForEachPatientMutAr.value_or(std::vector<SummaryForEachPatientPtr>{});
  std::int64_t row = root.selectedPatientRowNo.value_or(0);
  // The window reads the selected record by this number, so it must name one or none.
  if (row < -1 || row >= static_cast<std::int64_t>(records.size())) row = -1;
  canMakeSummaryTable = !records.empty();
  mainRoutine.mainMutDictionary = std::move(root);
  mainRoutine.summaryForEachPatientMutAr = std::move(records);
  mainRoutine.selectedPatientRowNo = row;
  return true;
}

}  // namespace tavlo
