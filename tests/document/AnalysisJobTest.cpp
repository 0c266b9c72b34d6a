/*
 * Runs an AnalysisJob to its end on the test's own thread and checks what the job told its
 * listener, in order, and which working files it left beside its inputs. SetUp lays down a small
 * catalogue and the read pairs of three patients, the second of which is made to fail. A test
 * adjusts the files, the options or the listener before calling runJob, and reads the events once
 * that has returned. Stops are requested from inside the job, by a listener callback or a
 * checkpoint hook, so their moment does not depend on timing.
 */
#include "document/AnalysisJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CatalogueReader.h"
#include "document/DocumentFixture.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// What a job tells, in the order told, on the job's own thread: no document, no window.
class RecordingListener final : public JobListener {
 public:
  void jobRefused(const std::string& alert) override { events.push_back("refused " + alert); }
  void jobMessage(const std::string& message) override { events.push_back("message " + message); }
  void jobFieldChanged(WindowField, const std::string&) override {}
  void jobPatientProgress(const PatientProgress&) override {}
  // Reads the record of an analysed patient only and the failure of any other, so reads and
  // reasons can each be shorter than the list of patients. onPatient comes last: a stop requested
  // there finds this patient already in events.
  void jobPatientFinished(const PatientOutcome& outcome) override {
    const bool analysed = outcome.kind == PatientOutcome::Kind::analysed;
    if (!analysed) reasons.push_back(outcome.failure.reason);
    events.push_back((analysed ? "analysed " + outcome.record->patientNo : "failed " + outcome.failure.patientNo));
    if (analysed) reads.push_back(outcome.record->totalNumberOfReads);
    if (onPatient) onPatient();
  }
  void jobEnded() override { events.push_back("ended"); }

  std::vector<std::string> events;
  std::vector<std::int64_t> reads;
  std::vector<std::string> reasons;
  std::function<void()> onPatient;
};

class AnalysisJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::writeTestCatalogue(m_dir / "catalogue.txt");
    std::string message;
    m_catalogue = readCatalogue(m_dir / "catalogue.txt", message);
    ASSERT_NE(m_catalogue, nullptr) << message;
    // Patient n gets 10 * n pairs, so a read count of 10 or 30 tells which patient it belongs to.
    // Patient 2's read 2 names begin with "other" instead of "r", so its pair disagrees at the
    // very first record, r0 against other0.
    for (int sample = 1; sample <= 3; ++sample) {
      auto [read1, read2] = test::fastqPairTexts(sample * 10, 0, sample == 2 ? "other" : "r");
      test::writeFile(m_run / name(sample, 1), read1);
      test::writeFile(m_run / name(sample, 2), read2);
    }
  }

  static std::string name(int sample, int read) {
    return "P" + std::to_string(sample) + "_S" + std::to_string(sample) + "_L001_R" + std::to_string(read) + "_001.fastq";
  }

  // The patients are listed from the folder at each call, so files a test has just changed are
  // seen. The job is local: its destructor has run too by the time a test looks for working files.
  void runJob(JobOptions options) {
    AnalysisJob job(m_catalogue, std::move(options), m_run.path().string(),
                    jobPatientsOfRunDirectory(listDirectoryNames(m_run.path().string()), AnalysedLanes::first, 0),
                    m_listener);
    job.run();
  }

  std::vector<std::string> workingFiles() const {
    std::vector<std::string> names;
    // Inputs start with P and working copies with an underscore. Directory order is unspecified,
    // hence the sort before names are compared.
    for (const auto& entry : std::filesystem::directory_iterator(m_run.path()))
      if (entry.path().filename().string().front() == '_') names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir m_dir{"tavlo-job-catalogue"};
  test::TempDir m_run{"tavlo-job-run"};
  std::shared_ptr<const Catalogue> m_catalogue;
  RecordingListener m_listener;
};

TEST_F(AnalysisJobTest, TellsEachPatientInTurnThenItsEndAndLeavesNoWorkingFile) {
  runJob({});
  const std::string mismatch = "message Two fastq files do not match at @r0.\n";
  EXPECT_EQ(m_listener.events, (std::vector<std::string>{"analysed 1", mismatch, "failed 2", "analysed 3", "ended"}));
  EXPECT_EQ(m_listener.reads, (std::vector<std::int64_t>{10, 30}));
  EXPECT_TRUE(workingFiles().empty());
}

TEST_F(AnalysisJobTest, AStopAfterThePatientUnderWaySkipsTheRestAndTheirCopiesAhead) {
  platform::StopSource stop;
  JobOptions options;
  options.stop = stop.stopRequest();
  options.settings.leaveIntermediateFiles = true;  // so that the copies have names
  // The request is made while patient 1 is being reported, before the job can turn to patient 2.
  m_listener.onPatient = [&stop] { stop.request(platform::StopLevel::afterPatient); };
  runJob(std::move(options));
  EXPECT_EQ(m_listener.events, (std::vector<std::string>{"analysed 1", "ended"}));
  EXPECT_EQ(workingFiles(), (std::vector<std::string>{"_P1_S1_L001_R1_001.fastq", "_P1_S1_L001_R2_001.fastq"}))
      << "patient 1's copies are kept, those begun for patient 2 are gone";
}

TEST_F(AnalysisJobTest, AStopNowEndsTheJobWithoutAWordAndWithoutItsFiles) {
  // Asks for the stop at the first checkpoint the job meets. The hook captures stop inside stop's
  // own initialiser, which holds as long as it is first called after construction.
  platform::StopSource stop([&stop](platform::Checkpoint) { stop.request(platform::StopLevel::now); });
  JobOptions options;
  options.stop = stop.stopRequest();
  runJob(std::move(options));
  EXPECT_TRUE(m_listener.events.empty());
  EXPECT_TRUE(workingFiles().empty());
}

TEST_F(AnalysisJobTest, ARead2ThatIsTheRead1FileFailsItsPatientBeforeAnyCopy) {
  // The symbolic link's target is a bare file name, which is resolved against the link's own
  // folder; both names lie in m_run.
  const std::vector<std::pair<std::string, std::function<void(const fs::path&, const fs::path&)>>> ways = {
      {"symbolic link", [](const fs::path& read1, const fs::path& read2) { fs::create_symlink(read1.filename(), read2); }},
      {"hard link", [](const fs::path& read1, const fs::path& read2) { fs::create_hard_link(read1, read2); }},
  };
  for (const auto& [way, link] : ways) {
    SCOPED_TRACE(way);
    m_listener = {};
    // Neither kind of link can be created over an existing name. In the second round this removes
    // the symbolic link itself and leaves read 1 in place.
    fs::remove(m_run / name(3, 2));
    link(m_run / name(3, 1), m_run / name(3, 2));
    runJob({});
    EXPECT_EQ(m_listener.events.back(), "ended");
    EXPECT_EQ(m_listener.events[m_listener.events.size() - 2], "failed 3");
    ASSERT_FALSE(m_listener.reasons.empty());
    EXPECT_EQ(m_listener.reasons.back(),
              (m_run / name(3, 1)).string() + " and " + (m_run / name(3, 2)).string() + " are the same file.");
    EXPECT_TRUE(workingFiles().empty());
  }
}

// Read 1 fails at its first record while read 2, of a thousand copy blocks, is still being copied:
// the scan that failed stops that copy, which is left nowhere.
TEST_F(AnalysisJobTest, AScanThatFailsStopsTheCopiesStillBeingMade) {
  // Only patient 1 may be left, or the other pairs from SetUp would add events to the three
  // expected below.
  for (const auto& entry : fs::directory_iterator(m_run.path())) fs::remove(entry.path());
  test::writeFile(m_run / name(1, 1), "no record\n");
  constexpr std::uintmax_t kRead2Bytes = std::uintmax_t{1} << 30;  // a hole: no disk is taken for it
  test::writeFile(m_run / name(1, 2), "");
  fs::resize_file(m_run / name(1, 2), kRead2Bytes);
  for (const bool keepCopies : {false, true}) {
    SCOPED_TRACE(keepCopies ? "copies kept" : "copies not kept");
    m_listener = {};
    std::atomic<std::int64_t> copyBlocks{0};
    // This hook counts and requests nothing, so a copy that ends early was ended by the job
    // itself.
    platform::StopSource stop([&copyBlocks](platform::Checkpoint checkpoint) {
      if (checkpoint == platform::Checkpoint::copyBlock) ++copyBlocks;
    });
    JobOptions options;
    options.stop = stop.stopRequest();
    options.settings.leaveIntermediateFiles = keepCopies;  // named copies could stay behind
    runJob(std::move(options));
    ASSERT_EQ(m_listener.events.size(), 3u);
    EXPECT_EQ(m_listener.events[0].rfind("message ", 0), 0u);
    EXPECT_EQ(m_listener.events[1], "failed 1");
    EXPECT_EQ(m_listener.events[2], "ended");
    // A copy block is a mebibyte: read 2 whole would be 1024 of them.
    EXPECT_LT(copyBlocks.load(), 256) << "read 2 was copied on after the scan failed";
    EXPECT_TRUE(workingFiles().empty());
  }
}

}  // namespace
}  // namespace tavlo
