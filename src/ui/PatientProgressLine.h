#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "document/DocumentWindow.h"

namespace tavlo {

// The one line of progress a text front end shows for the patient under way: its phase with a
// rate counted over that phase alone (once the phase has lasted 0.2 s, long enough to measure),
// and once it has finished, its final totals. Fed with the
// window's notifications and the time each arrived; it keeps no clock of its own.
class PatientProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // A new phase; copying begins a new patient and forgets the last one.
  void progressChanged(const PatientProgress& progress, Clock::time_point now);
  // A progress field changed: the pairs scanned so far, and at the end the other totals.
  void fieldChanged(WindowField field, const std::string& text);

  // Whether a patient has been taken up (there is a line to show).
  bool hasPatient() const { return !m_file1.empty(); }
  // The line as it stands at `now`, without a line end.
  std::string text(Clock::time_point now) const;

 private:
  std::string m_file1;
  PatientProgress::Phase m_phase = PatientProgress::Phase::copying;
  std::int64_t m_inputBytes = 0;
  std::int64_t m_pairs = 0;
  std::int64_t m_mapped = 0;
  std::int64_t m_unassigned = 0;
  Clock::time_point m_copyingStart;
  Clock::time_point m_scanningStart;
  Clock::time_point m_finish;
};

}  // namespace tavlo
