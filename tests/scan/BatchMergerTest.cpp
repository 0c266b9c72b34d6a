/*
 * Gives hand-filled batches to a BatchMerger in chosen finishing orders and checks the unassigned
 * file, the totals in the record and the failure that is kept. A batch is acquired from the pool,
 * filled by MergerFixture::batch() and passed to queueMerge(), after which it belongs to the
 * merger, which returns it to the pool. Results are read only after drain(), and the file only
 * after closeFile() as well.
 */
#include "scan/BatchMerger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "ScanFixtures.h"

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Members are constructed in the order of their declaration, and that order matters: the default
// path needs dir, the matcher needs the record, the pool needs the matcher, and the merger needs
// the record and the pool. Destruction runs the other way, so the merger goes before what it
// refers to and the folder goes last.
struct MergerFixture {
  // The unassigned text goes to `file`, or to a file in a fresh folder.
  explicit MergerFixture(const std::filesystem::path& file = {})
      : path(file.empty() ? dir / "unassigned" : file),
        record(SummaryForEachPatient::initWithMutDomains(
            {domain("A", {entry("a0", "AAAA"), entry("a1", "CCCC")}), domain("B", {entry("b0", "GGGG")})})),
        matcher(record->mutDomains),
        pool(matcher, batchesInFlightFor(4)),
        merger(*record, pool, FilePtr(std::fopen(path.c_str(), "wb")), path.string(), "r1.fastq", "r2.fastq") {}

  // Three pairs, of which the first and the last fitted no entry: the file gets "<name>1" to
  // "<name>4", one a line.
  ReadPairBatch* batch(std::uint64_t serialNo, const std::vector<std::int64_t>& counters, const std::string& name) {
    // Tests take up to four batches before they queue the first, so the pool has to hold at least
    // that many.
    ReadPairBatch* b = pool.acquire();
    b->serialNo = serialNo;
    // The counter index runs through the entries of all domains in turn: 0 is a0, 1 is a1 and 2 is
    // b0. Counting through addMatch keeps countedEntries in step with the counters.
    PairCounters counting{b->counters, b->qualityFailures, &b->countedEntries};  // as a worker counts
    for (std::size_t entry = 0; entry < counters.size(); ++entry)
      for (std::int64_t n = 0; n < counters[entry]; ++n) counting.addMatch(entry);
    b->pairCount = 3;
    // Deliberately different from pairCount, so that the totals show which of the two was added
    // up.
    b->scannedPairs = 10;
    b->slots[0] = {"p0", name + "1", name + "2", "", ""};
    b->slots[1] = {"p1", "assigned", "assigned", "", ""};
    b->slots[2] = {"p2", name + "3", name + "4", "", ""};
    // Slot 1 is left out, so the text "assigned" must not reach the file.
    b->unassignedSlots = {0, 2};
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
  ReadPairBatch* first = f.batch(0, {1, 0, 2}, "first");
  ReadPairBatch* second = f.batch(1, {0, 0, 0}, "second");
  ReadPairBatch* third = f.batch(2, {0, 5, 1}, "third");
  ReadPairBatch* fourth = f.batch(3, {0, 1, 0}, "fourth");
  // The batches finish in the order 2, 3, 0, 1, so the first two have to wait until batch 0 and
  // then batch 1 have been merged.
  f.merger.queueMerge(third);
  f.merger.queueMerge(fourth);
  f.merger.queueMerge(first);
  f.merger.queueMerge(second);
  f.merger.drain();
  EXPECT_TRUE(f.merger.closeFile());
  EXPECT_FALSE(f.merger.failed());

  EXPECT_EQ(readFile(f.path),
            "first1\nfirst2\nfirst3\nfirst4\nsecond1\nsecond2\nsecond3\nsecond4\n"
            "third1\nthird2\nthird3\nthird4\nfourth1\nfourth2\nfourth3\nfourth4\n");
  // Four batches of 10 scanned pairs make 40, and two unassigned slots in each make 8. The matches
  // of a1 are 0 + 0 + 5 + 1 = 6, and those of b0 are 2 + 0 + 1 + 0 = 3.
  EXPECT_EQ(f.record->totalNumberOfReads, 40);
  EXPECT_EQ(f.record->readsFailedToBeMapped, 8);
  EXPECT_EQ(f.record->mutDomains[0]->mutationMutAr[0]->match, 1);
  EXPECT_EQ(f.record->mutDomains[0]->mutationMutAr[1]->match, 6);
  EXPECT_EQ(f.record->mutDomains[1]->mutationMutAr[0]->match, 3);

  // Every batch went back to the pool: all of them can be taken again at once.
  std::vector<ReadPairBatch*> taken;
  for (std::size_t i = 0; i < f.pool.capacity(); ++i) taken.push_back(f.pool.acquire());
  ASSERT_EQ(std::count(taken.begin(), taken.end(), nullptr), 0);
  // A batch has to come back empty, or its old counts would be added again with its next use.
  for (const ReadPairBatch* b : taken) {
    EXPECT_TRUE(b->unassignedSlots.empty());
    EXPECT_EQ(b->pairCount, 0u);
    EXPECT_EQ(b->counters, (std::vector<std::int64_t>{0, 0, 0}));
  }
}

// So that a scan's memory is the same for every input longer than a pool's worth of batches.
TEST(ReadPairBatchPool, MakesEveryBatchBeforeItTakesOneAgainThenTakesThemInTurn) {
  const ReadMatcher matcher(MutDomainList{domain("A", {entry("a0", "AAAA")})});
  ReadPairBatchPool pool(matcher, 3);
  std::vector<ReadPairBatch*> made;
  // Each batch is released before the next is acquired, so a pool that preferred released batches
  // would return the same one three times. Once all three exist, they come back in the order of
  // their release.
  for (int i = 0; i < 3; ++i) {
    made.push_back(pool.acquire());
    pool.release(made.back());
  }
  EXPECT_EQ(std::set<ReadPairBatch*>(made.begin(), made.end()).size(), 3u);
  EXPECT_EQ(pool.acquire(), made[0]);
  EXPECT_EQ(pool.acquire(), made[1]);
}

TEST(BatchMerger, TheFirstFailedBatchInFileOrderEndsTheScanWhicheverFinishesFirst) {
  MergerFixture f;
  ReadPairBatch* first = f.batch(0, {1, 0, 2}, "first");
  // The counts of 9 would stand out in the record if a failed batch were merged.
  ReadPairBatch* failed = f.batch(1, {9, 9, 9}, "never");
  ReadPairBatch* laterFailed = f.batch(2, {9, 9, 9}, "never");
  ReadPairBatch* after = f.batch(3, {0, 1, 0}, "after");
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
  EXPECT_EQ(readFile(f.path), "first1\nfirst2\nfirst3\nfirst4\n");
  // Only batch 0 counts. The last batch was read without failure, but it comes after the failed
  // one in file order, so its match for a1 is left out too.
  EXPECT_EQ(f.record->totalNumberOfReads, 10);
  EXPECT_EQ(f.record->mutDomains[0]->mutationMutAr[1]->match, 0);
}

TEST(BatchMerger, KeepsTheFirstFailureAndStopsTheReader) {
  MergerFixture f;
  try {
    // The exception is really thrown because failOnCurrentException() takes the one being handled
    // and so has to be called inside the catch block.
    throw std::bad_alloc();
  } catch (...) {
    f.merger.failOnCurrentException();
  }
  f.merger.fail("a later failure\n");
  EXPECT_TRUE(f.merger.failed());
  EXPECT_EQ(f.merger.failureMessage(), "Not enough memory to scan r1.fastq and r2.fastq.\n");
  // A null batch is what tells the reader to stop.
  EXPECT_EQ(f.pool.acquire(), nullptr);
}

// On Linux, writing to /dev/full fails with "No space left on device". The lines of 65536
// characters exceed a usual stdio buffer, so data is written out before the file is closed.
TEST(BatchMerger, AnUnassignedFileThatCannotBeWrittenFailsTheScan) {
  MergerFixture f("/dev/full");
  f.merger.queueMerge(f.batch(0, {0, 0, 0}, std::string(1 << 16, 'A')));
  f.merger.drain();
  EXPECT_FALSE(f.merger.closeFile());
  EXPECT_EQ(f.merger.failureMessage(), "Cannot write /dev/full: No space left on device.\n");
}
