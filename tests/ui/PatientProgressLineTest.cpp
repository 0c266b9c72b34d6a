/*
 * Checks the progress text of a patient through copying, scanning and finishing. Time points are
 * passed in explicitly, so the expected seconds and rates are exact and no test has to wait. Phase
 * changes and field changes both feed the same line, and text combines them with the time it is
 * asked for.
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
  // Every time is an offset from one fixed start, so only the differences between calls matter.
  PatientProgressLine::Clock::time_point at(int ms) const { return m_start + milliseconds(ms); }

  PatientProgressLine m_line;
  PatientProgressLine::Clock::time_point m_start = PatientProgressLine::Clock::now();
};

TEST_F(PatientProgressLineTest, EachPhaseShowsARateOfItsOwnAndTheEndItsTotals) {
  EXPECT_FALSE(m_line.hasPatient());
  m_line.progressChanged({Phase::copying, "A_S1_L001_R1_001.fastq.gz", 2'000'000}, at(0));
  ASSERT_TRUE(m_line.hasPatient());
  EXPECT_EQ(m_line.text(at(2500)), "A_S1_L001_R1_001.fastq.gz: copying 2.0 MB, 2.5 s");

  // The scan starts at 4 s, which fixes the copy at 2,000,000 bytes in 4.0 s, or 0.5 MB/s.
  m_line.progressChanged({Phase::scanning, "A_S1_L001_R1_001.fastq.gz"}, at(4000));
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
  // The scan ran from 4 s to 8 s, so 3000 pairs give 750 pairs/s; of these, 2500 were mapped and
  // 500 unassigned.
  m_line.progressChanged({Phase::finished, "A_S1_L001_R1_001.fastq.gz"}, at(8000));
  const std::string finished =
      "A_S1_L001_R1_001.fastq.gz: copied 2.0 MB in 4.0 s (0.5 MB/s), scanned 3000 pairs in 4.0 s (750 pairs/s): "
      "2500 mapped, 500 unassigned";
  EXPECT_EQ(m_line.text(at(8000)), finished);
  EXPECT_EQ(m_line.text(at(60000)), finished) << "a finished patient's line no longer changes";
}

TEST_F(PatientProgressLineTest, TheNextPatientStartsFromNothing) {
  m_line.progressChanged({Phase::copying, "A_S1_L001_R1_001.fastq", 500'000}, at(0));
  // Copy and scan start at the same moment, so both rates would divide by zero; they must be shown
  // as 0.
  m_line.progressChanged({Phase::scanning, "A_S1_L001_R1_001.fastq"}, at(0));  // no time passed: no rate
  m_line.fieldChanged(WindowField::totalNumberOfReads, "70");
  EXPECT_EQ(m_line.text(at(0)),
            "A_S1_L001_R1_001.fastq: scanning, 70 pairs, 0 pairs/s (copied 0.5 MB in 0.0 s, 0.0 MB/s)");
  m_line.progressChanged({Phase::finished, "A_S1_L001_R1_001.fastq"}, at(1000));

  // No count is sent for this patient, so the 70 pairs of the previous one would show up below if
  // they were kept.
  m_line.progressChanged({Phase::copying, "B_S2_L001_R1_001.fastq", 0}, at(1000));
  m_line.progressChanged({Phase::scanning, "B_S2_L001_R1_001.fastq"}, at(1500));
  // The copy lasted from 1000 to 1500 ms, hence 0.5 s; zero bytes still give a valid rate of 0.0
  // MB/s.
  EXPECT_EQ(m_line.text(at(2500)),
            "B_S2_L001_R1_001.fastq: scanning, 0 pairs, 0 pairs/s (copied 0.0 MB in 0.5 s, 0.0 MB/s)");
}

}  // namespace
}  // namespace tavlo
