/*
 * Runs jobs with a separate working directory and compares complete folder listings before and
 * after them. The run folder must keep exactly its inputs, while the copies and the
 * unassigned-reads files go to the working directory. The fixture sets the option and the
 * preference before each test, so both kinds of job run under them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "calling/PreferenceTable.h"
#include "document/DocumentFixture.h"
#include "scan/MainRoutine.h"

namespace tavlo {
namespace {

using test::gzipMember;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Takes every name without a filter, so an extra file and a missing one both break the comparison.
std::set<std::string> namesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A document whose jobs make their copies in a working directory of their own.
class WorkingDirectoryTest : public test::DocumentTest {
 protected:
  // The base SetUp goes first because the two lines after it use what the base fixture provides.
  // The preference makes a job keep its unassigned-reads file, which leaves something to find in
  // the working directory.
  void SetUp() override {
    DocumentTest::SetUp();
    m_preferences.setValue(preference::kLeaveFileForFailedToBeAssignedReads.key, true);
    m_document->jobOptions().workingDirectory = std::filesystem::path(m_work.path()).string();
  }
  void TearDown() override {
    // The key is removed, not set to false, so the preferences hold no value for it afterwards.
    m_preferences.removeValueForKey(preference::kLeaveFileForFailedToBeAssignedReads.key);
    DocumentTest::TearDown();
  }

  // A member of the derived fixture, so it is destroyed after TearDown but before the members of
  // the base.
  TempDir m_work{"tavlo-work"};
};

TEST_F(WorkingDirectoryTest, EveryJobMakesItsFilesThereAndOnlyReadsTheInputs) {
  writeFile(m_run / "A_S1_L001_R1_001.fastq.gz", gzipMember(test::fastqPairTexts(3, 1).first));
  writeFile(m_run / "A_S1_L001_R2_001.fastq.gz", gzipMember(test::fastqPairTexts(3, 1).second));
  writePair("B_S2_L001_R1_001.fastq", "B_S2_L001_R2_001.fastq", 2, 0);
  // Taken once all inputs are written and before any job, as the state the run folder must still
  // have after both jobs.
  const std::set<std::string> inputs = namesIn(m_run.path());
  ASSERT_TRUE(open("A_S1_L001_R1_001.fastq.gz"));

  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();
  ASSERT_EQ(run().summaryForEachPatientMutAr.size(), 1u) << m_window->errorLogText();
  EXPECT_EQ(run().summaryForEachPatientMutAr[0]->totalNumberOfReads, 4);
  EXPECT_EQ(run().summaryForEachPatientMutAr[0]->fastqFileDir, m_run.path().string()) << "the record names the inputs";
  // The copies went when the run completed; the kept unassigned-reads file is in the working directory.
  EXPECT_EQ(namesIn(m_work.path()), (std::set<std::string>{"_A_S1_L001.failedToBeAssignedReads"}));
  EXPECT_EQ(namesIn(m_run.path()), inputs);

  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  ASSERT_EQ(run().summaryForEachPatientMutAr.size(), 2u) << m_window->errorLogText();
  // The file of sample 1 has the same name in both jobs, so the second adds only that of sample 2.
  // The name is an underscore and the input's stem up to the lane, without the read part.
  EXPECT_EQ(namesIn(m_work.path()),
            (std::set<std::string>{"_A_S1_L001.failedToBeAssignedReads", "_B_S2_L001.failedToBeAssignedReads"}));
  EXPECT_EQ(namesIn(m_run.path()), inputs);
  EXPECT_EQ(m_window->errorLogText(), "");
}

TEST_F(WorkingDirectoryTest, MessagesNameTheInputsNotTheCopiesInTheWorkingDirectory) {
  auto [read1, read2] = test::fastqPairTexts(2, 0, "other");
  writeFile(m_run / "P1_S3_L001_R1_001.fastq", read1);
  writeFile(m_run / "P1_S3_L001_R2_001.fastq", read2);
  ASSERT_TRUE(open("P1_S3_L001_R1_001.fastq"));
  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();

  const std::string input1 = (m_run / "P1_S3_L001_R1_001.fastq").string();
  const std::string input2 = (m_run / "P1_S3_L001_R2_001.fastq").string();
  // The copies lie in another folder here, so a message built from their paths would show a
  // different directory and fail.
  EXPECT_TRUE(m_window->errorLogText().ends_with("Error occurred for files " + input1 + " and " + input2 + "\n"))
      << m_window->errorLogText();
  // A failed run removes its copies from there, and made none beside the inputs.
  EXPECT_TRUE(namesIn(m_work.path()).empty());
  EXPECT_EQ(namesIn(m_run.path()), (std::set<std::string>{"P1_S3_L001_R1_001.fastq", "P1_S3_L001_R2_001.fastq"}));
}

}  // namespace
}  // namespace tavlo
