#include "CliWindowView.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string_view>

#include "platform/NumberFormat.h"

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
  if (field == WindowField::file1) {
    if (text != m_patient) {
      finishProgressLine();
      m_patient = text;
      m_patientStart = std::chrono::steady_clock::now();
      m_pairs = 0;
    }
    return;
  }
  if (field != WindowField::totalNumberOfReads || m_patient.empty()) return;
  std::int64_t pairs = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return;
    pairs = pairs * 10 + (c - '0');
  }
  m_pairs = pairs;
  drawProgress(false);
}

void CliWindowView::errorLogAppended(const std::string& message) {
  finishProgressLine();
  std::cerr << message << std::flush;
}

void CliWindowView::patientFailed(const PatientFailure&) { ++m_failedPatients; }

void CliWindowView::jobFinished() {
  drawProgress(true);
  finishProgressLine();
  m_loop.quit();
}

void CliWindowView::drawProgress(bool force) {
  if (!m_showProgress || m_patient.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && m_progressLineOpen && now - m_lastDrawn < kRedrawInterval) return;
  m_lastDrawn = now;
  const double seconds = std::chrono::duration<double>(now - m_patientStart).count();
  const double rate = seconds > 0 ? static_cast<double>(m_pairs) / seconds : 0.0;
  std::cerr << "\r\033[K" << m_patient << ": " << formatLong(m_pairs) << " pairs scanned, "
            << formatFixed(rate, 0) << " pairs/s" << std::flush;
  m_progressLineOpen = true;
}

void CliWindowView::finishProgressLine() {
  if (!m_progressLineOpen) return;
  std::cerr << '\n' << std::flush;
  m_progressLineOpen = false;
}

}  // namespace tavlo::cli
