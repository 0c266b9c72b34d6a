#include "scan/BatchMerger.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "ScanFixtures.h"

using namespace tavlo;
using namespace tavlo::test;

namespace {

struct MergerFixture {
  // The unassigned text goes to `file`, or to a file in a fresh folder.
  explicit MergerFixture(const std::filesystem::path& file = {})
      : path(file.empty() ? dir / "unassigned" : file),
        record(SummaryForEachPatient::initWithMutDomains(
            {domain("A", {entry("a0", "AAAA"), entry("a1", "CCCC")}), domain("B", {entry("b0", "GGGG")})})),
        matcher(record->mutDomains),
        pool(matcher, batchesInFlightFor(4)),
        merger(*record, pool, FilePtr(std::fopen(path.c_str(), "wb")), path.string(), "r1.fastq", "r2.fastq") {}

  ReadPairBatch* batch(std::uint64_t serialNo, std::vector<std::int64_t> counters, std::string text) {
    ReadPairBatch* b = pool.acquire();
    b->serialNo = serialNo;
    b->counters = std::move(counters);
    b->scannedPairs = 10;
    b->unassignedPairs = 1;
    b->unassignedText = std::move(text);
    return b;
  }

  TempDir dir{"tavlo-merger"};
  std::filesystem::path path;
  SummaryForEachPatientPtr record;
  ReadMatcher matcher;
  ReadPairBatchPool pool;
  BatchMerger merger;
};

}  // namespace

TEST(BatchMerger, TakesBatchesInSerialOrderWhateverOrderTheyFinishIn) {
  MergerFixture f;
  ReadPairBatch* first = f.batch(0, {1, 0, 2}, "first\n");
  ReadPairBatch* second = f.batch(1, {0, 0, 0}, "second\n");
  ReadPairBatch* third = f.batch(2, {0, 5, 1}, "third\n");
  ReadPairBatch* fourth = f.batch(3, {0, 1, 0}, "fourth\n");
  f.merger.queueMerge(third);
  f.merger.queueMerge(fourth);
  f.merger.queueMerge(first);
  f.merger.queueMerge(second);
  f.merger.drain();
  EXPECT_TRUE(f.merger.closeFile());
  EXPECT_FALSE(f.merger.failed());

  EXPECT_EQ(readFile(f.path), "first\nsecond\nthird\nfourth\n");
  EXPECT_EQ(f.record->totalNumberOfReads, 40);
  EXPECT_EQ(f.record->readsFailedToBeMapped, 4);
  EXPECT_EQ(f.record->mutDomains[0]->mutationMutAr[0]->match, 1);
  EXPECT_EQ(f.record->mutDomains[0]->mutationMutAr[1]->match, 6);
  EXPECT_EQ(f.record->mutDomains[1]->mutationMutAr[0]->match, 3);

  // Every batch went back to the pool: all of them can be taken again at once.
  std::vector<ReadPairBatch*> taken;
  for (std::size_t i = 0; i < f.pool.capacity(); ++i) taken.push_back(f.pool.acquire());
  EXPECT_EQ(std::count(taken.begin(), taken.end(), nullptr), 0);
  EXPECT_TRUE(taken[0]->unassignedText.empty());
  EXPECT_EQ(taken[0]->counters, (std::vector<std::int64_t>{0, 0, 0}));
}

TEST(BatchMerger, TheFirstFailedBatchInFileOrderEndsTheScanWhicheverFinishesFirst) {
  MergerFixture f;
  ReadPairBatch* first = f.batch(0, {1, 0, 2}, "first\n");
  ReadPairBatch* failed = f.batch(1, {9, 9, 9}, "never\n");
  ReadPairBatch* laterFailed = f.batch(2, {9, 9, 9}, "never\n");
  ReadPairBatch* after = f.batch(3, {0, 1, 0}, "after\n");
  failed->reading = laterFailed->reading = ReadPairBatch::Reading::failure;
  failed->failure = "the first damaged record\n";
  laterFailed->failure = "a later damaged record\n";
  f.merger.queueMerge(after);
  f.merger.queueMerge(laterFailed);
  f.merger.queueMerge(failed);
  f.merger.queueMerge(first);
  f.merger.drain();
  EXPECT_TRUE(f.merger.closeFile());

  EXPECT_TRUE(f.merger.failed());
  EXPECT_EQ(f.merger.failureMessage(), "the first damaged record\n");
  EXPECT_EQ(readFile(f.path), "first\n");
  EXPECT_EQ(f.record->totalNumberOfReads, 10);
  EXPECT_EQ(f.record->mutDomains[0]->mutationMutAr[1]->match, 0);
}

TEST(BatchMerger, KeepsTheFirstFailureAndStopsTheReader) {
  MergerFixture f;
  try {
    throw std::bad_alloc();
  } catch (...) {
    f.merger.failOnCurrentException();
  }
  f.merger.fail("a later failure\n");
  EXPECT_TRUE(f.merger.failed());
  EXPECT_EQ(f.merger.failureMessage(), "Not enough memory to scan r1.fastq and r2.fastq.\n");
  EXPECT_EQ(f.pool.acquire(), nullptr);
}

TEST(BatchMerger, AnUnassignedFileThatCannotBeWrittenFailsTheScan) {
  MergerFixture f("/dev/full");
  f.merger.queueMerge(f.batch(0, {0, 0, 0}, std::string(1 << 16, 'A')));
  f.merger.drain();
  EXPECT_FALSE(f.merger.closeFile());
  EXPECT_EQ(f.merger.failureMessage(), "Cannot write /dev/full: No space left on device.\n");
}
