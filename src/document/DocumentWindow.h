#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calling/SummaryForEachPatient.h"
#include "document/JobListener.h"
#include "scan/RunFeedback.h"

namespace tavlo {

class TavloDocument;

// The six tables of a document window.
enum class TableId { patientsNo, germlineDNAResult, somaticDNAResult, germlineRNAResult, somaticRNAResult, popover };

// A job as it begins: the patient of a single-patient job (its read-1 file) or the run folder of
// a directory job, how many patients it takes up, and when it began.
struct JobStart {
  enum class Kind { analyze, analyzeAll };
  Kind kind = Kind::analyzeAll;
  std::string folder;
  std::string file1;  // analyze: the patient's read-1 file name
  std::size_t patients = 0;
  std::chrono::system_clock::time_point time;
};

// Shows modal alerts. Needed before a document has a window (opening an unpaired file),
// so it stands apart from the window itself.
class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  // Shows a modal alert with the single button "OK" and returns once the user has dismissed
  // it. The informative text may be empty.
  virtual void runAlert(const std::string& messageText, const std::string& informativeText) = 0;
};

// What a document needs from its window, which is also the listener of its jobs. The front
// end's window controller implements it; the document calls it on the main thread only.
class DocumentWindow : public AlertPresenter, public JobListener {
 public:
  // Whether the analyze buttons are enabled: saving results is available only then.
  virtual bool analyzeButtonsEnabled() const = 0;
  // The selected rows of the patient list, for the clipboard report.
  virtual const std::set<std::size_t>& selectedRowIndexes() const = 0;

  virtual void setControls(bool analyzeButtonsEnabled, bool indicator) = 0;
  // A job begins: told before anything else of it (its refusal, its messages, its patients).
  virtual void jobStarted(const JobStart& start) = 0;
  // Appends to the error log and brings its window to the front.
  virtual void appendToErrorLog(const std::string& message) = 0;
  virtual void reloadTable(TableId table) = 0;
  virtual void reloadPatientAndResultTables() = 0;
  // Makes `rows` the patient list's selection, `mostRecentRow` (or the highest) the selected row.
  virtual void selectRowIndexes(const std::set<std::size_t>& rows, std::optional<std::size_t> mostRecentRow) = 0;
  // Shows the record in the progress fields, then selects the run's selected row (if any).
  virtual void updateWindowFromSummaryForEachPatient(const SummaryForEachPatient& record) = 0;
  // Opens the result detail popover for row `row` of a result table; nothing for no such row.
  virtual void showPopover(TableId table, std::int64_t row) = 0;
};

// How a front end makes the window of a document: called once the document is read.
using DocumentWindowFactory = std::function<std::unique_ptr<DocumentWindow>(TavloDocument&)>;

}  // namespace tavlo
