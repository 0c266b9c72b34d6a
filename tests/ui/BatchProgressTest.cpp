/*
 * Checks the status text of a batch job at chosen moments, and the wording of durations. Every
 * moment is handed in as an offset from one start, so the test never waits. One BatchProgress goes
 * through three jobs in turn, which also shows that a new job begins without the counts of the one
 * before.
 */
#include "ui/BatchProgress.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

using namespace std::chrono_literals;

PatientOutcome outcome(PatientOutcome::Kind kind) {
  PatientOutcome made;
  made.kind = kind;
  return made;
}

TEST(BatchProgress, TellsThePatientOfHowManyItsPhaseTheTimeTakenAndTheTimeLeft) {
  BatchProgress progress;
  const auto start = BatchProgress::Clock::time_point() + 100s;
  EXPECT_EQ(progress.text(start), "");
  // Until a patient has finished there is no time per patient to reckon with, so the text says
  // that it is still estimating.
  progress.jobStarted(4, start);
  EXPECT_EQ(progress.text(start + 1s), "Patient 1 of 4: starting · 1 s elapsed · estimating the time left");
  progress.progressChanged({PatientProgress::Phase::copying, "A_S1_R1.fastq.gz", 10});
  progress.progressChanged({PatientProgress::Phase::scanning, "A_S1_R1.fastq.gz", 0});
  EXPECT_EQ(progress.text(start + 50s),
            "Patient 1 of 4: scanning A_S1_R1.fastq.gz · 50 s elapsed · estimating the time left");
  progress.patientFinished(outcome(PatientOutcome::Kind::analysed), start + 60s);
  // A pair left out is no patient of the job.
  progress.patientFinished(outcome(PatientOutcome::Kind::leftOut), start + 61s);
  progress.progressChanged({PatientProgress::Phase::copying, "B_S2_R1.fastq.gz", 10});
  // 60 s a patient, three to go, 20 s of the next one done.
  EXPECT_EQ(progress.text(start + 80s),
            "Patient 2 of 4: copying B_S2_R1.fastq.gz · 1 min 20 s elapsed · about 2 min 40 s left");
  progress.patientFinished(outcome(PatientOutcome::Kind::failed), start + 100s);
  // Two patients took 100 s, so 50 s each and 100 s for the two to go. The current one has already
  // run for 400 s, and the time left stops at 0 s instead of turning negative.
  EXPECT_EQ(progress.text(start + 500s), "Patient 3 of 4: starting · 8 min 20 s elapsed · about 0 s left, 1 failed");
  progress.patientFinished(outcome(PatientOutcome::Kind::analysed), start + 130s);
  progress.patientFinished(outcome(PatientOutcome::Kind::analysed), start + 160s);
  progress.jobEnded(start + 161s);
  EXPECT_FALSE(progress.running());
  // The total is fixed when the job ends, 161 s, however much later the text is asked for.
  EXPECT_EQ(progress.text(start + 9000s), "Done: 4 patients in 2 min 41 s, 1 failed");
  progress.jobStarted(1, start + 200s);
  progress.jobEnded(start + 200s);
  EXPECT_EQ(progress.text(start + 300s), "Done: 0 patients in 0 s");
  progress.jobStarted(3, start + 400s);
  // A refused job reads "Not started" even after jobEnded, not "Done: 0 patients".
  progress.jobRefused();
  progress.jobEnded(start + 400s);
  EXPECT_EQ(progress.text(start + 401s), "Not started");
}

TEST(BatchProgress, WritesDurationsAsAReaderTakesThemIn) {
  // Units after the first are padded to two digits, and from one hour on the seconds are dropped:
  // 3723 s is 1 h 2 min 3 s and reads "1 h 02 min". Negative durations count as zero.
  const std::vector<std::pair<std::chrono::seconds, const char*>> cases = {
      {0s, "0 s"},           {59s, "59 s"},         {60s, "1 min 00 s"}, {605s, "10 min 05 s"},
      {3600s, "1 h 00 min"}, {3723s, "1 h 02 min"}, {-5s, "0 s"}};
  for (const auto& [duration, text] : cases) EXPECT_EQ(formatDuration(duration), text) << duration.count();
}

}  // namespace
}  // namespace tavlo
