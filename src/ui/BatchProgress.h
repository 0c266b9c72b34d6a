#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "document/PatientOutcome.h"

namespace tavlo {

// The status line of a job: which patient of how many is under way, its phase, the time the
// job has taken and an estimate of the time left, then how the job ended. Fed with the job's
// events and the time each arrived; it keeps no clock of its own.
class BatchProgress {
 public:
  using Clock = std::chrono::steady_clock;

  void jobStarted(std::size_t patients, Clock::time_point now);
  // The patient under way has reached a phase.
  void progressChanged(const PatientProgress& progress);
  // A patient of the job was analysed or failed (a pair left out is no patient of its own).
  void patientFinished(const PatientOutcome& outcome, Clock::time_point now);
  void jobEnded(Clock::time_point now);
  // The job could not start (its alert says why).
  void jobRefused() { m_refused = true; }

  bool running() const { return m_running; }
  // The line at `now`; empty before the first job.
  std::string text(Clock::time_point now) const;

 private:
  std::size_t m_patients = 0;
  std::size_t m_done = 0;
  std::size_t m_failed = 0;
  bool m_running = false;
  bool m_started = false;
  bool m_refused = false;
  std::optional<PatientProgress::Phase> m_phase;  // none until the patient under way reports one
  std::string m_file1;
  Clock::time_point m_start;
  Clock::time_point m_lastFinish;
  Clock::time_point m_end;
};

// A duration as a reader takes it in: "42 s", "3 min 05 s", "1 h 02 min".
std::string formatDuration(std::chrono::steady_clock::duration duration);

}  // namespace tavlo
