#pragma once

#include <string>

namespace tavlo {

// The five progress fields of a document window.
enum class WindowField { file1, file2, totalNumberOfReads, readsMapped, readsFailedToBeMapped };

// How an analysis run reports: the document's error log and its window's progress fields.
// Both may be called from any thread; the document hands them to the main thread in order,
// without waiting.
class RunFeedback {
 public:
  virtual ~RunFeedback() = default;
  virtual void displayError(const std::string& message) = 0;
  virtual void showField(WindowField field, const std::string& text) = 0;
};

}  // namespace tavlo
