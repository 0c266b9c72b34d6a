#pragma once

namespace tavlo::cli {

// How much of a run the command line tells besides its errors: with --quiet, no progress line
// and none of the notes (a --threads cap, a working folder kept); every message of the job
// itself (a patient's failure, a catalogue's or a setting's warning) is told either way.
enum class Verbosity { normal, quiet };

}  // namespace tavlo::cli
