#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/MainLoop.h"
#include "ui/PatientProgressLine.h"
#include "ui/WindowView.h"

namespace tavlo::cli {

// The document window of the command-line tool: error-log messages and alerts go to standard
// error unchanged; on a terminal, standard error also shows one line per patient, updated in
// place while it is copied and scanned and left with its final totals. The main loop ends when
// the job has finished.
class CliWindowView final : public WindowView {
 public:
  explicit CliWindowView(platform::MainLoop& loop);

  void runAlert(const std::string& messageText, const std::string& informativeText) override;
  void fieldTextChanged(WindowField field, const std::string& text) override;
  void errorLogAppended(const std::string& message) override;
  void errorLogWindowBroughtToFront() override {}
  void controlsChanged(bool, bool) override {}
  void tableReloaded(TableId) override {}
  void patientSelectionChanged(const std::set<std::size_t>&) override {}
  void noticeVisibilityChanged(NoticeId, bool) override {}
  void popoverShown(TableId, std::size_t) override {}
  void patientProgressChanged(const PatientProgress& progress) override;
  void patientFailed(const PatientFailure& failure) override;
  void jobFinished() override;

  bool alertShown() const { return m_alertShown; }
  std::int64_t failedPatients() const { return m_failedPatients; }
  void finishProgressLine();

 private:
  void drawProgress(bool force);

  platform::MainLoop& m_loop;
  const bool m_showProgress;
  bool m_progressLineOpen = false;
  bool m_alertShown = false;
  std::int64_t m_failedPatients = 0;
  PatientProgressLine m_line;
  std::chrono::steady_clock::time_point m_lastDrawn;
};

}  // namespace tavlo::cli
