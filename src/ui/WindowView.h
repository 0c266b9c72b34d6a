#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "document/DocumentWindow.h"

namespace tavlo {

// The four result notices, one per result table, shown while the current patient has a finding of that kind.
enum class NoticeId { germlineDNAResult, somaticDNAResult, germlineRNAResult, somaticRNAResult };

// What a front end implements to render a document window. The WindowController holds the
// window's whole state and calls these on the main thread after each change; a view reads
// anything else it needs (row counts, cell texts and colours, the error log) back from the
// controller. Every call is a notification: the view must not start a job from inside one.
//
// The end of an analysis job is explicit: jobFinished() is called exactly once for every job
// that TavloDocument::analyze() or analyzeAll() started (those answer true), after the job's
// last patient record is listed and selected and after controlsChanged() has reported the
// analyze buttons enabled again. A front end without an event loop of its own (the command-line
// tool) runs its main loop until jobFinished() arrives.
class WindowView : public AlertPresenter {
 public:
  // One of the five text fields (file names and read totals) now shows `text`.
  virtual void fieldTextChanged(WindowField field, const std::string& text) = 0;
  // `message` was appended to the error log; the log window is to come to the front.
  virtual void errorLogAppended(const std::string& message) = 0;
  // A job began: the log window shows `heading`, the line that names it, ahead of its messages
  // (it stays where it is).
  virtual void errorLogJobBegan(const std::string& heading) { static_cast<void>(heading); }
  // The error log was emptied.
  virtual void errorLogCleared() {}
  // The error log window is to come to the front as the key window (the show command).
  virtual void errorLogWindowBroughtToFront() = 0;
  // The analyze buttons' enabled state or the busy indicator changed.
  virtual void controlsChanged(bool analyzeButtonsEnabled, bool indicator) = 0;
  // The table is to ask the controller again for its row count and cells.
  virtual void tableReloaded(TableId table) = 0;
  // The selected rows of the patient list are now `rows`.
  virtual void patientSelectionChanged(const std::set<std::size_t>& rows) = 0;
  // A result notice was shown or hidden.
  virtual void noticeVisibilityChanged(NoticeId notice, bool visible) = 0;
  // The result detail popover is to open beside row `row` of `table`; its table and comment
  // have been filled (read them from the controller).
  virtual void popoverShown(TableId table, std::size_t row) = 0;
  // A patient of the job under way has reached a new phase (copying, scanning, finished); the
  // pairs scanned so far come as the totalNumberOfReads field. For a progress display.
  virtual void patientProgressChanged(const PatientProgress& progress) { static_cast<void>(progress); }
  // A patient of the job under way failed (its message is in the error log already). A view
  // that counts failures takes them from here, never from the log text.
  virtual void patientFailed(const PatientFailure& failure) { static_cast<void>(failure); }
  // The job's status line (WindowController::jobStatusText) has changed.
  virtual void jobStatusChanged() {}
  // The analysis job that was started last has ended (see above).
  virtual void jobFinished() = 0;
};

}  // namespace tavlo
