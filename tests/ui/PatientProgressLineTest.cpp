/*
 * Checks the one-line progress text of a patient through copying, scanning and finishing. Phase
 * changes carry the moment they happen, counts arrive separately as window field texts, and the
 * text is asked for at a moment of the test's choosing, so no test waits. A copying phase begins a
 * new patient, and the finished phase fixes the line.
 */
#include "ui/PatientProgressLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tavlo {
namespace {

using Phase = PatientProgress::Phase;
using std::chrono::milliseconds;

class PatientProgressLineTest : public ::testing::Test {
 protected:
  PatientProgressLine::Clock::time_point at(int ms) const { return m_start + milliseconds(ms); }

  PatientProgressLine m_line;
  // Any start will do, as the texts depend only on differences between moments.
  PatientProgressLine::Clock::time_point m_start = PatientProgressLine::Clock::now();
};

TEST_F(PatientProgressLineTest, EachPhaseShowsARateOfItsOwnAndTheEndItsTotals) {
  EXPECT_FALSE(m_line.hasPatient());
  m_line.progressChanged({Phase::copying, "A_S1_L001_R1_001.fastq.gz", 2'000'000}, at(0));
  ASSERT_TRUE(m_line.hasPatient());
  // A megabyte is a million bytes here, and the running copy shows its size and time without a
  // rate.
  EXPECT_EQ(m_line.text(at(2500)), "A_S1_L001_R1_001.fastq.gz: copying 2.0 MB, 2.5 s");

  m_line.progressChanged({Phase::scanning, "A_S1_L001_R1_001.fastq.gz"}, at(4000));
  // The counts are set to zero once scanning has begun and before the first real figure.
  for (WindowField field :
       {WindowField::readsFailedToBeMapped, WindowField::readsMapped, WindowField::totalNumberOfReads})
    m_line.fieldChanged(field, "0");
  m_line.fieldChanged(WindowField::totalNumberOfReads, "1000");
  // 1000 pairs in the 2 s since the scan began, not in the 6 s since the copy did.
  EXPECT_EQ(m_line.text(at(6000)),
            "A_S1_L001_R1_001.fastq.gz: scanning, 1000 pairs, 500 pairs/s (copied 2.0 MB in 4.0 s, 0.5 MB/s)");

  m_line.fieldChanged(WindowField::totalNumberOfReads, "3000");
  m_line.fieldChanged(WindowField::readsMapped, "2500");
  m_line.fieldChanged(WindowField::readsFailedToBeMapped, "500");
  m_line.fieldChanged(WindowField::file1, "A_S1_L001_R1_001.fastq.gz");  // not a count: no effect
  // The scan ran from 4000 ms to 8000 ms, so 3000 pairs give 750 pairs/s; the counts have to be in
  // before this call for the totals to be right.
  m_line.progressChanged({Phase::finished, "A_S1_L001_R1_001.fastq.gz"}, at(8000));
  const std::string finished =
      "A_S1_L001_R1_001.fastq.gz: copied 2.0 MB in 4.0 s (0.5 MB/s), scanned 3000 pairs in 4.0 s (750 pairs/s): "
      "2500 mapped, 500 unassigned";
  EXPECT_EQ(m_line.text(at(8000)), finished);
  EXPECT_EQ(m_line.text(at(60000)), finished) << "a finished patient's line no longer changes";
}

TEST_F(PatientProgressLineTest, TheNextPatientStartsFromNothing) {
  m_line.progressChanged({Phase::copying, "A_S1_L001_R1_001.fastq", 500'000}, at(0));
  m_line.progressChanged({Phase::scanning, "A_S1_L001_R1_001.fastq"}, at(0));  // no time passed: no rate
  m_line.fieldChanged(WindowField::totalNumberOfReads, "70");
  EXPECT_EQ(m_line.text(at(0)), "A_S1_L001_R1_001.fastq: scanning, 70 pairs (copied 0.5 MB in 0.0 s)");
  m_line.progressChanged({Phase::finished, "A_S1_L001_R1_001.fastq"}, at(1000));

  // Copying again starts a new patient, so the 70 pairs above must not show up in its line. Its
  // scan has run for 1 s when the text is asked for, long enough for a rate, even one of 0
  // pairs/s.
  m_line.progressChanged({Phase::copying, "B_S2_L001_R1_001.fastq", 0}, at(1000));
  m_line.progressChanged({Phase::scanning, "B_S2_L001_R1_001.fastq"}, at(1500));
  EXPECT_EQ(m_line.text(at(2500)),
            "B_S2_L001_R1_001.fastq: scanning, 0 pairs, 0 pairs/s (copied 0.0 MB in 0.5 s, 0.0 MB/s)");
}

// A rate is shown once its phase has lasted 0.2 s, and left out of a shorter one, where a few
// pairs in microseconds would make billions of pairs a second.
TEST_F(PatientProgressLineTest, ARateIsShownOnlyForAPhaseLongEnoughToMeasure) {
  // The unrounded time decides: 199 ms is printed as 0.2 s but gets no rate, 200 ms does. The rate
  // is reckoned from it too: 500 pairs in 250 ms are 2000 pairs/s, though the time reads 0.2 s.
  const struct {
    int copyMs;
    int scanMs;
    const char* finished;
  } cases[] = {
      {0, 0, "A: copied 1.0 MB in 0.0 s, scanned 500 pairs in 0.0 s: 400 mapped, 100 unassigned"},
      {199, 199, "A: copied 1.0 MB in 0.2 s, scanned 500 pairs in 0.2 s: 400 mapped, 100 unassigned"},
      {200, 199, "A: copied 1.0 MB in 0.2 s (5.0 MB/s), scanned 500 pairs in 0.2 s: 400 mapped, 100 unassigned"},
      {199, 200, "A: copied 1.0 MB in 0.2 s, scanned 500 pairs in 0.2 s (2500 pairs/s): 400 mapped, 100 unassigned"},
      {1000, 250,
       "A: copied 1.0 MB in 1.0 s (1.0 MB/s), scanned 500 pairs in 0.2 s (2000 pairs/s): 400 mapped, 100 unassigned"},
  };
  // One line object serves all cases; the copying phase at the top clears what the previous case
  // left.
  for (const auto& c : cases) {
    m_line.progressChanged({Phase::copying, "A", 1'000'000}, at(0));
    m_line.progressChanged({Phase::scanning, "A"}, at(c.copyMs));
    m_line.fieldChanged(WindowField::totalNumberOfReads, "500");
    m_line.fieldChanged(WindowField::readsMapped, "400");
    m_line.fieldChanged(WindowField::readsFailedToBeMapped, "100");
    // Asked before the finished phase, so the same limit is checked in the running line as well as
    // in the final one.
    const std::string scanning = m_line.text(at(c.copyMs + c.scanMs));
    EXPECT_EQ(scanning.find(" MB/s") != std::string::npos, c.copyMs >= 200) << scanning;
    EXPECT_EQ(scanning.find(" pairs/s") != std::string::npos, c.scanMs >= 200) << scanning;
    m_line.progressChanged({Phase::finished, "A"}, at(c.copyMs + c.scanMs));
    EXPECT_EQ(m_line.text(at(c.copyMs + c.scanMs)), c.finished);
  }
}

}  // namespace
}  // namespace tavlo
