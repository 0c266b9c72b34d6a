#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calling/RunProvenance.h"
#include "calling/SummaryForEachPatient.h"

namespace tavlo {

// A patient whose analysis failed, as a job tells its window; the error log has the message.
struct PatientFailure {
  std::string patientNo;
  std::string reason;  // the line logged for it, without its line end
  std::vector<std::string> files;     // the patient's input files, with their folder
  std::vector<std::string> messages;  // every message logged for the patient, the reason last
};

// How far a job has got with one patient, for a progress display. Every patient the job takes
// up passes copying (its scan reads the copies as they grow), then scanning once both copies
// are made, then finished when its run has completed; a failed patient stops where it failed.
struct PatientProgress {
  enum class Phase { copying, scanning, finished };
  Phase phase;
  std::string file1;            // the patient's read-1 file name
  std::int64_t inputBytes = 0;  // copying: the size of its two input files together
};

// What became of one patient of a job.
struct PatientOutcome {
  enum class Kind {
    analysed,  // `record` holds its counts, calls and report rows
    failed,    // `failure` says why; its reason is yet to be logged
    leftOut,   // a pair not analysed because another pair has its sample number; `failure.reason`
               // is the note, which is logged but is no message of the patient under way
  };
  Kind kind = Kind::failed;
  SummaryForEachPatientPtr record;
  PatientFailure failure;
  // The input files as the copies read them, read 1 before read 2 (analysed patients).
  std::vector<RunProvenance::InputFile> inputs;
};

}  // namespace tavlo
