/*
 * Shows a running job on standard error, mixing lasting messages with one progress line that is
 * redrawn in place. While m_progressLineOpen is true the cursor stands on a line without a line
 * feed, so whatever prints other text calls finishProgressLine() first. Progress reports update
 * m_line, and drawProgress decides whether the terminal is touched.
 */
#include "CliWindowView.h"

#include <unistd.h>

#include <iostream>

namespace tavlo::cli {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
}  // namespace

CliWindowView::CliWindowView(platform::MainLoop& loop) : m_loop(loop), m_showProgress(::isatty(STDERR_FILENO) == 1) {}

void CliWindowView::runAlert(const std::string& messageText, const std::string& informativeText) {
  finishProgressLine();
  m_alertShown = true;
  std::cerr << messageText << '\n';
  if (!informativeText.empty()) std::cerr << informativeText << '\n';
}

void CliWindowView::fieldTextChanged(WindowField field, const std::string& text) {
  m_line.fieldChanged(field, text);
  if (field == WindowField::totalNumberOfReads) drawProgress(false);
}

void CliWindowView::patientProgressChanged(const PatientProgress& progress) {
  // A new copy while a line is open means the next patient has begun. The old line must be drawn
  // and closed before m_line takes in the new progress.
  if (progress.phase == PatientProgress::Phase::copying && m_progressLineOpen) {
    drawProgress(true);  // the last patient's line as it ended
    finishProgressLine();
  }
  m_line.progressChanged(progress, std::chrono::steady_clock::now());
  drawProgress(true);
}

void CliWindowView::errorLogAppended(const std::string& message) {
  finishProgressLine();
  std::cerr << message << std::flush;
}

void CliWindowView::patientFailed(const PatientFailure&) { ++m_failedPatients; }

void CliWindowView::jobFinished() {
  if (m_progressLineOpen) drawProgress(true);
  finishProgressLine();
  m_loop.quit();
}

void CliWindowView::drawProgress(bool force) {
  if (!m_showProgress || !m_line.hasPatient()) return;
  const auto now = std::chrono::steady_clock::now();
  // With a draw at 1000 ms, an unforced one at 1150 ms is skipped and one at 1200 ms goes through.
  if (!force && m_progressLineOpen && now - m_lastDrawn < kRedrawInterval) return;
  m_lastDrawn = now;
  // Returns to the start of the line and erases it, so a shorter text leaves no remains of a
  // longer one.
  std::cerr << "\r\033[K" << m_line.text(now) << std::flush;
  m_progressLineOpen = true;
}

void CliWindowView::finishProgressLine() {
  if (!m_progressLineOpen) return;
  std::cerr << '\n' << std::flush;
  m_progressLineOpen = false;
}

}  // namespace tavlo::cli
