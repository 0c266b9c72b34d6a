/*
 * Shows a job's messages and progress on standard error and quits the main loop when the job ends.
 * Job events feed m_line, and drawProgress paints its text over the open terminal line. Whatever
 * else is printed first calls finishProgressLine, so that it starts on a line of its own.
 */
#include "CliJobReporter.h"

#include <unistd.h>

#include <iostream>

namespace tavlo::cli {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
}  // namespace

// Without a terminal no progress is drawn, which keeps the control codes out of files and pipes.
CliJobReporter::CliJobReporter(platform::MainLoop& loop, Verbosity verbosity)
    : m_loop(loop), m_showProgress(verbosity == Verbosity::normal && ::isatty(STDERR_FILENO) == 1) {}

void CliJobReporter::runAlert(const std::string& messageText, const std::string& informativeText) {
  finishProgressLine();
  m_alertShown = true;
  std::cerr << messageText << '\n';
  if (!informativeText.empty()) std::cerr << informativeText << '\n';
}

void CliJobReporter::jobFieldChanged(WindowField field, const std::string& text) {
  m_line.fieldChanged(field, text);
  // Only the read total triggers a redraw, and an unforced one, so frequent updates are held to
  // the redraw interval.
  if (field == WindowField::totalNumberOfReads) drawProgress(false);
}

void CliJobReporter::jobPatientProgress(const PatientProgress& progress) {
  // Has to run before m_line takes the new progress, or the last patient's final figures would be
  // overwritten.
  if (progress.phase == PatientProgress::Phase::copying && m_progressLineOpen) {
    drawProgress(true);  // the last patient's line as it ended
    finishProgressLine();
  }
  m_line.progressChanged(progress, std::chrono::steady_clock::now());
  drawProgress(true);
}

void CliJobReporter::jobMessage(const std::string& message) {
  finishProgressLine();
  std::cerr << message << std::flush;
}

void CliJobReporter::jobPatientFinished(const PatientOutcome& outcome) {
  if (outcome.kind != PatientOutcome::Kind::analysed) ++m_failedPatients;
}

void CliJobReporter::jobEnded() {
  if (m_progressLineOpen) drawProgress(true);
  finishProgressLine();
  m_loop.quit();
}

void CliJobReporter::drawProgress(bool force) {
  if (!m_showProgress || !m_line.hasPatient()) return;
  const auto now = std::chrono::steady_clock::now();
  // The interval holds only while a line is open; a new line is drawn at once.
  if (!force && m_progressLineOpen && now - m_lastDrawn < kRedrawInterval) return;
  m_lastDrawn = now;
  // Returns to the line's start and erases it, so a shorter text leaves no remains of a longer
  // one.
  std::cerr << "\r\033[K" << m_line.text(now) << std::flush;
  m_progressLineOpen = true;
}

void CliJobReporter::finishProgressLine() {
  if (!m_progressLineOpen) return;
  std::cerr << '\n' << std::flush;
  m_progressLineOpen = false;
}

}  // namespace tavlo::cli
