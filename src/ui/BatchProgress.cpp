/*
 * Turns the events of a job into one status line. Starting a job resets the state, progress events
 * set the phase and first file of the patient under way, and each counted finish clears them again
 * and moves the time the estimate rests on. Progress, finishes and ends that arrive while no job
 * runs are ignored, so the closing line stays as it was. The text is worked out afresh from these
 * fields and the time passed in, without changing them.
 */
#include "ui/BatchProgress.h"

#include <algorithm>

#include "platform/NumberFormat.h"

namespace tavlo {
namespace {

std::string twoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + formatLong(value); }

std::string phaseText(std::optional<PatientProgress::Phase> phase) {
  if (!phase) return "starting";
  switch (*phase) {
    case PatientProgress::Phase::copying: return "copying";
    case PatientProgress::Phase::scanning: return "scanning";
    case PatientProgress::Phase::finished: break;
  }
  return "finishing";
}

std::string patientsText(std::size_t count) {
  return formatLong(static_cast<std::int64_t>(count)) + (count == 1 ? " patient" : " patients");
}

}  // namespace

// Fractions are cut off, not rounded, and a negative duration reads as 0 s. 185 s gives "3 min 05
// s"; 3725 s gives "1 h 02 min", its last 5 s dropped.
std::string formatDuration(std::chrono::steady_clock::duration duration) {
  const std::int64_t seconds =
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
  if (seconds < 60) return formatLong(seconds) + " s";
  if (seconds < 3600) return formatLong(seconds / 60) + " min " + twoDigits(seconds % 60) + " s";
  return formatLong(seconds / 3600) + " h " + twoDigits(seconds / 60 % 60) + " min";
}

// Assigning a fresh object also clears the counts and a refusal left from an earlier job.
void BatchProgress::jobStarted(std::size_t patients, Clock::time_point now) {
  *this = BatchProgress();
  m_patients = patients;
  m_running = true;
  m_started = true;
  m_start = now;
  m_lastFinish = now;
}

void BatchProgress::progressChanged(const PatientProgress& progress) {
  if (!m_running) return;
  m_phase = progress.phase;
  m_file1 = progress.file1;
}

void BatchProgress::patientFinished(const PatientOutcome& outcome, Clock::time_point now) {
  // A pair left out must not count as done: it would shorten the average time per patient.
  if (!m_running || outcome.kind == PatientOutcome::Kind::leftOut) return;
  ++m_done;
  if (outcome.kind == PatientOutcome::Kind::failed) ++m_failed;
  m_lastFinish = now;
  // Until the next patient reports a phase, the line says "starting" and names no file.
  m_phase.reset();
  m_file1.clear();
}

void BatchProgress::jobEnded(Clock::time_point now) {
  if (!m_running) return;
  m_running = false;
  m_end = now;
}

std::string BatchProgress::text(Clock::time_point now) const {
  if (!m_started) return {};
  const std::string failed = m_failed == 0 ? "" : ", " + formatLong(static_cast<std::int64_t>(m_failed)) + " failed";
  if (m_refused) return "Not started";
  if (!m_running) return "Done: " + patientsText(m_done) + " in " + formatDuration(m_end - m_start) + failed;
  // Held to the total, so that after the last of 3 patients the line still says 3 and not 4.
  const std::size_t underWay = std::min(m_done + 1, std::max<std::size_t>(m_patients, 1));
  std::string line = "Patient " + formatLong(static_cast<std::int64_t>(underWay)) + " of " +
                     formatLong(static_cast<std::int64_t>(m_patients)) + ": " + phaseText(m_phase);
  if (!m_file1.empty()) line += " " + m_file1;
  line += " · " + formatDuration(now - m_start) + " elapsed";
  // Patients take about as long as those before them; until one has finished nothing is known.
  if (m_done == 0) return line + " · estimating the time left" + failed;
  // The average runs up to the last finish, not to `now`, so the unfinished patient does not
  // stretch it. With 2 of 5 done after 10 min it is 5 min, which leaves 15 min; 2 min later the
  // line says 13.
  const auto perPatient = (m_lastFinish - m_start) / static_cast<std::int64_t>(m_done);
  const auto left =
      perPatient * static_cast<std::int64_t>(m_patients > m_done ? m_patients - m_done : 0) - (now - m_lastFinish);
  // A patient slower than the average can drive the estimate below zero; it then stays at 0 s.
  return line + " · about " + formatDuration(std::max(left, Clock::duration::zero())) + " left" + failed;
}

}  // namespace tavlo
