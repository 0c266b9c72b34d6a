#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "CliVerbosity.h"
#include "document/DocumentWindow.h"
#include "document/JobListener.h"
#include "platform/MainLoop.h"
#include "ui/PatientProgressLine.h"

namespace tavlo::cli {

// How the command-line tool follows a job: messages and alerts go to standard error unchanged;
// on a terminal, standard error also shows one line per patient, updated in place while it is
// copied and scanned and left with its final totals, unless it is quiet. The main loop ends
// when the job has ended.
class CliJobReporter final : public JobListener, public AlertPresenter {
 public:
  CliJobReporter(platform::MainLoop& loop, Verbosity verbosity);

  void runAlert(const std::string& messageText, const std::string& informativeText) override;
  void jobRefused(const std::string& alert) override { runAlert(alert, ""); }
  void jobMessage(const std::string& message) override;
  void jobFieldChanged(WindowField field, const std::string& text) override;
  void jobPatientProgress(const PatientProgress& progress) override;
  void jobPatientFinished(const PatientOutcome& outcome) override;
  void jobEnded() override;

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
