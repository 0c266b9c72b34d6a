// A directory job begins the next patient's copies while it scans the one before: every patient
// is still reported in its turn with its own messages, and copies begun for a patient the job
// never reaches are not left behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "calling/PreferenceTable.h"
#include "document/DocumentFixture.h"
#include "platform/PreferencesStore.h"

namespace tavlo {
namespace {

using test::gzipMember;
using test::writeFile;

class CopiesAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::writeTestCatalogue(m_config / "catalogue.txt");
    std::string message;
    m_document = TavloDocument::create(m_loop, m_preferences, m_config / "catalogue.txt", message);
    ASSERT_NE(m_document, nullptr) << message;
  }
  void TearDown() override {
    // Actions already handed over may still use the document, so they run before it goes; the
    // second drain takes whatever its going has added.
    m_loop.drainPending();
    m_document.reset();
    m_loop.drainPending();
  }

  // Patients 1 to `count`, gzip inputs of a few batches each; patient n has 3000 + n pairs.
  void writePatients(int count) {
    for (int n = 1; n <= count; ++n) {
      auto [read1, read2] = test::fastqPairTexts(2000 + n, 1000);
      const std::string prefix = "P" + std::to_string(n) + "_S" + std::to_string(n) + "_L001_R";
      writeFile(m_run / (prefix + "1_001.fastq.gz"), gzipMember(read1));
      writeFile(m_run / (prefix + "2_001.fastq.gz"), gzipMember(read2));
    }
  }
  void runDirectoryJob() {
    ASSERT_TRUE(m_document->readFromURL(m_run / "P1_S1_L001_R1_001.fastq.gz", kFastqTypeName, m_view));
    m_window = &makeWindowControllers(*m_document, m_view);
    m_window->windowDidLoad();
    ASSERT_TRUE(m_document->analyzeAll());
    while (m_view.jobsFinished == 0) m_loop.run();
    m_loop.drainPending();
  }
  std::vector<std::string> listedPatients() const {
    std::vector<std::string> listed;
    for (const SummaryForEachPatientPtr& patient : m_document->results().summaryForEachPatientMutAr)
      listed.push_back(patient->patientNo + ":" + std::to_string(patient->totalNumberOfReads));
    return listed;
  }
  std::set<std::string> copiesLeft() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_run.path())) {
      const std::string name = entry.path().filename().string();
      if (name[0] == '_' || name[0] == '.') names.insert(name);
    }
    return names;
  }

  test::TempDir m_config{"tavlo-ahead-config"};
  test::TempDir m_run{"tavlo-ahead-run"};
  platform::PreferencesStore m_preferences{m_config / "preferences.plist"};
  platform::MainLoop m_loop;
  test::RecordingView m_view{&m_loop};
  // Declared after the loop, the preferences and the view it works with, so it is destroyed before
  // them.
  std::shared_ptr<TavloDocument> m_document;
  WindowController* m_window = nullptr;
};

TEST_F(CopiesAheadTest, EveryPatientIsReportedInItsTurnWhateverItsCopyMet) {
  writePatients(4);
  const std::string member = gzipMember(test::fastqPairTexts(2002, 1000).second);
  writeFile(m_run / "P2_S2_L001_R2_001.fastq.gz", member.substr(0, member.size() * 3 / 4));  // cut short
  runDirectoryJob();

  EXPECT_EQ(listedPatients(), (std::vector<std::string>{"1:3001", "3:3003", "4:3004"}));
  EXPECT_EQ(m_view.errorLog, "Cannot decompress " + (m_run / "P2_S2_L001_R2_001.fastq.gz").string() +
                                 ": cut short.\nError occurred for files " +
                                 (m_run / "P2_S2_L001_R1_001.fastq.gz").string() + " and " +
                                 (m_run / "P2_S2_L001_R2_001.fastq.gz").string() + "\n");
  ASSERT_EQ(m_view.failures.size(), 1u);
  EXPECT_EQ(m_view.failures[0].first, "2");
  EXPECT_TRUE(copiesLeft().empty());
}

TEST_F(CopiesAheadTest, CopiesMadeAheadForAPatientACancelledJobSkipsAreRemoved) {
  m_preferences.setValue(preference::kLeaveIntermediateFiles.key, true);  // so that the copies have names
  writePatients(4);
  const std::filesystem::path aheadCopy = m_run / "_P3_S3_L001_R2_001.fastq";
  bool patientTwoBegun = false;  // job thread only
  bool sawCopyAhead = false;
  JobHooks hooks;
  hooks.atPatient = [&](std::int64_t sampleNo) { patientTwoBegun = sampleNo == 2; };
  hooks.atCheckpoint = [&](platform::Checkpoint checkpoint) {
    if (checkpoint != platform::Checkpoint::scanBatch || !patientTwoBegun) return;
    // Patient 2 is being scanned: once patient 3's copies are made ahead, the user cancels.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(aheadCopy) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sawCopyAhead = std::filesystem::exists(aheadCopy);
    m_document->setCancelOperationFlag(true);
    patientTwoBegun = false;
  };
  m_document->setJobHooks(std::move(hooks));
  runDirectoryJob();

  EXPECT_TRUE(sawCopyAhead) << "patient 3's copies were begun while patient 2 was scanned";
  EXPECT_EQ(listedPatients(), (std::vector<std::string>{"1:3001", "2:3002"}));
  EXPECT_EQ(copiesLeft(), (std::set<std::string>{"_P1_S1_L001_R1_001.fastq", "_P1_S1_L001_R2_001.fastq",
                                                 "_P2_S2_L001_R1_001.fastq", "_P2_S2_L001_R2_001.fastq"}));
}

// Copies that are not kept go through a ring in memory: those begun ahead wait in a full ring
// for a scan that never comes, and the cancelled job still ends, leaving nothing.
TEST_F(CopiesAheadTest, CopiesAheadWaitingInAFullRingStopWhenTheJobIsCancelled) {
  writePatients(4);
  m_document->jobOptions().inputReading.copyRingBytes = 4096;  // far less than a copy
  m_document->jobOptions().inputReading.wholeCopyRingBytes = 0;
  bool patientTwoBegun = false;  // job thread only
  JobHooks hooks;
  hooks.atPatient = [&](std::int64_t sampleNo) { patientTwoBegun = sampleNo == 2; };
  hooks.atCheckpoint = [&](platform::Checkpoint checkpoint) {
    // Patient 2 is being scanned, patient 3's copies are begun: the user cancels.
    if (checkpoint == platform::Checkpoint::scanBatch && patientTwoBegun) m_document->setCancelOperationFlag(true);
  };
  m_document->setJobHooks(std::move(hooks));
  runDirectoryJob();

  EXPECT_EQ(listedPatients(), (std::vector<std::string>{"1:3001", "2:3002"}));
  EXPECT_EQ(m_view.errorLog, "");
  EXPECT_TRUE(copiesLeft().empty());
}

}  // namespace
}  // namespace tavlo
