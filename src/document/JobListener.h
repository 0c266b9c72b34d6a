#pragma once

#include <string>

#include "document/PatientOutcome.h"
#include "scan/RunFeedback.h"

namespace tavlo {

// What an analysis job tells of its course. AnalysisJob calls it on the job's own thread;
// TavloDocument hands every call on to the main thread in order and calls its own listeners
// (the window controller, the command-line tool's reporter) there.
class JobListener {
 public:
  virtual ~JobListener() = default;
  // The job could not start (a patient of the run directory lacks one of its files, or the
  // preferences cannot be read); the job then ends at once.
  virtual void jobRefused(const std::string& alert) = 0;
  // A message for the error log, with its line end.
  virtual void jobMessage(const std::string& message) = 0;
  // A note on the job that fails nothing (what its sample sheet says of its patients), without
  // a line end: for the error log and the run's record of how it was made. A listener that
  // keeps no record logs it as a message.
  virtual void jobNote(const std::string& note) { jobMessage(note + "\n"); }
  // One of the five progress fields now shows `text`.
  virtual void jobFieldChanged(WindowField field, const std::string& text) = 0;
  // A patient has reached a new phase.
  virtual void jobPatientProgress(const PatientProgress& progress) = 0;
  // A patient was analysed, failed or left out; after its messages.
  virtual void jobPatientFinished(const PatientOutcome& outcome) = 0;
  // The job has ended, exactly once for every job begun: after its last patient's outcome.
  virtual void jobEnded() = 0;
};

}  // namespace tavlo
