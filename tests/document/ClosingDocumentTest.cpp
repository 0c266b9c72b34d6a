/*
 * Closes a document while its job is held at a known point, and checks that closing does not wait,
 * that the job then ends without telling the window, and that the folder holds only the inputs.
 * The job hooks call CheckpointGate::pass on a working thread, which blocks there; the test thread
 * waits for that, closes the document, drops its reference and only then releases the gate. The
 * main loop then runs until the close callback has fired. Each CloseCase takes the same steps with
 * other inputs or another holding point.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "document/DocumentFixture.h"
#include "document/TavloDocument.h"
#include "platform/StopRequest.h"
#include "scan/MainRoutine.h"

namespace tavlo {
namespace {

using platform::Checkpoint;

// Holds a job at the first checkpoint of one kind until the test lets it go on.
class CheckpointGate {
 public:
  explicit CheckpointGate(Checkpoint at) : m_at(at) {}

  // On the job's thread.
  void pass(Checkpoint checkpoint) {
    if (checkpoint != m_at) return;
    std::unique_lock lock(m_mutex);
    // Only the first arrival is held. Later checkpoints of the same kind, from this thread or
    // another, go straight through.
    if (m_reached) return;
    m_reached = true;
    m_heldThread = std::this_thread::get_id();
    m_wake.notify_all();
    // Waiting gives the mutex up, so waitUntilReached and release can take it. m_released is never
    // cleared, so a release that came first would let the job pass at once.
    m_wake.wait(lock, [this] { return m_released; });
  }

  // Has no time limit: the job must have been started, and must meet a checkpoint of the gate's
  // kind.
  std::thread::id waitUntilReached() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_reached; });
    return m_heldThread;
  }

  void release() {
    {
      std::lock_guard lock(m_mutex);
      m_released = true;
    }
    m_wake.notify_all();
  }

 private:
  const Checkpoint m_at;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_reached = false;
  bool m_released = false;
  std::thread::id m_heldThread;
};

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

struct CloseCase {
  const char* label;
  bool wholeDirectory;  // analyzeAll rather than analyze
  bool compressed;      // gzip inputs, decompressed into the copies
  Checkpoint at;        // where the job is held when the document closes
  std::size_t copyRingBytes = kCopyRingBytes;  // small: the copies wait for the scan
};

class ClosingDocumentTest : public test::DocumentTest, public ::testing::WithParamInterface<CloseCase> {
 protected:
  // The pair of patient 1, with enough reads for several batches.
  void writeInputs(bool compressed) {
    // 2500 normal and 500 mutant pairs make the 3000 reads expected of the second document.
    auto [read1, read2] = test::fastqPairTexts(2500, 500);
    const std::string suffix = compressed ? ".gz" : "";
    test::writeFile(m_run / (m_read1 + suffix), compressed ? test::gzipMember(read1) : read1);
    test::writeFile(m_run / (m_read2 + suffix), compressed ? test::gzipMember(read2) : read2);
    // Serves twice: as the expected contents of the folder and, since the set is sorted, with its
    // first element as the read 1 file to open.
    m_inputs = {m_read1 + suffix, m_read2 + suffix};
  }

  const std::string m_read1 = "P1_S1_L001_R1_001.fastq";
  const std::string m_read2 = "P1_S1_L001_R2_001.fastq";
  std::set<std::string> m_inputs;
};

TEST_P(ClosingDocumentTest, ReturnsWhileTheJobRunsAndTheJobLeavesOnlyTheInputs) {
  const CloseCase& param = GetParam();
  writeInputs(param.compressed);
  ASSERT_TRUE(open(*m_inputs.begin()));
  CheckpointGate gate(param.at);
  m_document->jobOptions().inputReading.copyRingBytes = param.copyRingBytes;
  if (param.copyRingBytes < kCopyRingBytes) m_document->jobOptions().inputReading.wholeCopyRingBytes = 0;
  m_document->setJobHooks({[&gate](Checkpoint checkpoint) { gate.pass(checkpoint); }, {}});
  ASSERT_TRUE(param.wholeDirectory ? m_document->analyzeAll() : m_document->analyze());
  EXPECT_NE(gate.waitUntilReached(), std::this_thread::get_id()) << "the job's work runs off the main thread";

  bool ended = false;
  m_document->close([&] {
    ended = true;
    m_loop.quit();
  });
  EXPECT_FALSE(m_document->analyze()) << "nothing starts on a closed document";
  // A weak reference does not keep the document alive, so if it has not expired after the reset,
  // something else still owns it.
  const std::weak_ptr<TavloDocument> closed = m_document;
  m_document.reset();  // the front end lets go: neither this nor close() waits for the job
  EXPECT_FALSE(ended);
  EXPECT_FALSE(closed.expired()) << "the document's parts stay alive while the job runs";

  gate.release();
  // Also runs the actions left over once ended is set, so the last owner can let go before the
  // next check.
  runLoopUntil([&] { return ended; });
  ASSERT_TRUE(ended) << "the job did not end";
  EXPECT_TRUE(closed.expired());
  EXPECT_EQ(namesIn(m_run.path()), m_inputs) << "no working copy, unassigned-reads file or temporary file is left";
  // The zero matters below too: runUntilJobFinished waits for a count of 1, and a completion from
  // the first job would end that wait early.
  EXPECT_EQ(m_view.jobsFinished, 0) << "no completion reaches the closed window";
  EXPECT_EQ(m_view.errorLog, "");

  // A second document analyses the same pair right after.
  std::string message;
  m_document = TavloDocument::create(m_loop, m_preferences, m_catalogueDir / "catalogue.txt", message);
  ASSERT_NE(m_document, nullptr) << message;
  ASSERT_TRUE(open(*m_inputs.begin()));
  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();
  EXPECT_EQ(m_view.errorLog, "");
  ASSERT_EQ(m_document->results().summaryForEachPatientMutAr.size(), 1u);
  EXPECT_EQ(m_document->results().summaryForEachPatientMutAr[0]->totalNumberOfReads, 3000);
  EXPECT_EQ(namesIn(m_run.path()), m_inputs);
}

// The plain texts of 3000 reads each run to well over 100,000 bytes, so a 4096-byte ring holds
// only a small part of a copy. The labels become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(Jobs, ClosingDocumentTest,
                         ::testing::Values(CloseCase{"CopyingPlainInputs", false, false, Checkpoint::copyBlock},
                                           CloseCase{"DecompressingInputs", false, true, Checkpoint::copyBlock},
                                           CloseCase{"Scanning", false, true, Checkpoint::scanBatch},
                                           CloseCase{"DirectoryJobDecompressing", true, true, Checkpoint::copyBlock},
                                           CloseCase{"DirectoryJobScanning", true, false, Checkpoint::scanBatch},
                                           CloseCase{"ScanningWithCopiesWaitingForIt", false, true,
                                                     Checkpoint::scanBatch, 4096},
                                           CloseCase{"DirectoryJobWithCopiesWaitingForIt", true, true,
                                                     Checkpoint::scanBatch, 4096}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tavlo
