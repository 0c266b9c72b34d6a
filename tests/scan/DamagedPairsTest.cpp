// The workers read the pairs from chunks cut by the reader. Whatever the number of workers, a
// scan must give what the sequential reader gave: the same counts, the same unassigned-reads
// file and, for a damaged pair, the message of the first faulty record in file order.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ScanFixtures.h"
#include "platform/WorkerPool.h"
#include "support/SequentialPairScan.h"

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The "normal" entry below uses this 16-base text whole. The "mutant" entry differs from it at
// offset 7 alone, G against A, so one stretch of a read cannot equal both.
const std::string kCore = "GGAGCAGGTGGCGTAG";

MutDomainList catalogue() {
  return {domain("D", {entry("normal", kCore), entry("mutant", "GGAGCAGATGGCGTAG")}),
          domain("E", {entry("e0", "ACGTTGCA", "R1"), entry("e1", "TTGGCCAARC", "R2")})};
}

// 150-base reads of a fixed pseudo-random text, the core in every seventh pair.
std::vector<FastqRecord> records(std::size_t count, bool read2) {
  std::vector<FastqRecord> out;
  // Two start values give the two files unrelated texts, while each run builds the same ones
  // again, so a failure can be repeated.
  std::uint32_t state = read2 ? 7u : 3u;
  for (std::size_t i = 0; i < count; ++i) {
    std::string seq;
    for (int k = 0; k < 150; ++k) {
      state = state * 1664525u + 1013904223u;
      // The top two bits, 0 to 3, choose the base. The low bits of such a generator repeat after a
      // few steps and would give a short repeating sequence.
      seq += "ACGT"[state >> 30];
    }
    // Bases 40 to 55 are overwritten, not inserted, so the read keeps its length. Read 2 gets the
    // core as it stands in that read's own direction.
    if (i % 7 == 0) seq.replace(40, kCore.size(), read2 ? asRead2(kCore) : kCore);
    std::string quality(150, 'F');
    if (i % 3 == 0) quality[7] = '5';   // under Q30
    // Offset 45 lies within 40 to 55. Pairs whose number divides by both 7 and 11, such as 0, 77
    // and 154, therefore carry the core with a bad base inside it; these supply the quality
    // failures the test asks for.
    if (i % 11 == 0) quality[45] = '#';  // under the matching threshold, inside the core where one is
    out.push_back({"@r" + std::to_string(i) + (read2 ? " 2:N:0:1" : " 1:N:0:1"), seq, quality});
  }
  return out;
}

// The search goes on behind the inserted text, not at it. With "\n" to "\r\n" it would otherwise
// find the same "\n" again and never end. `from` must not be empty.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The text from the start of record `i`'s name line.
std::size_t recordStart(const std::string& text, std::size_t i) { return text.find("@r" + std::to_string(i) + " "); }

// `damage` changes the two texts in memory before they are written. The label is more than a
// message: the test compares it with "sound" to switch on its checks of the reference.
struct Case {
  std::string label;
  std::size_t records;  // in each file before the damage
  std::function<void(std::string& read1, std::string& read2)> damage;
};

// Pairs of 3500 records (a little over 1 MiB each), damaged where the batches of 1000 pairs and
// the reader's blocks meet and in between.
const std::vector<Case>& cases() {
  // Built on the first call and kept, so the loop over the cases and the count at the end of the
  // test see the same table.
  static const std::vector<Case> table = {
      {"sound", 3500, [](std::string&, std::string&) {}},
      {"exactly three batches", 3000, [](std::string&, std::string&) {}},
      {"one pair", 1, [](std::string&, std::string&) {}},
      {"CRLF line ends", 3500,
       [](std::string& r1, std::string& r2) {
         r1 = replaced(r1, "\n", "\r\n");
         r2 = replaced(r2, "\n", "\r\n");
       }},
      {"CR line ends in read 1", 3500, [](std::string& r1, std::string&) { r1 = replaced(r1, "\n", "\r"); }},
      {"CR line ends, last one alone at the end", 1000,
       [](std::string& r1, std::string& r2) {
         r1 = replaced(r1, "\n", "\r");
         // Read 2 now ends in two CRs. The last one stands after an empty line at the very end of
         // the file, which must not count as the start of another record.
         r2 += "\r";
       }},
      {"CR line ends, an empty quality line ending a batch", 2000,
       [](std::string& r1, std::string& r2) {
         // Record 999 is the last of the first 1000. Its sequence and its 150 quality characters
         // are removed, so after the conversion the batch ends in "+\r\r". The edits come before
         // the conversion because they search for "\n".
         for (std::string* text : {&r1, &r2}) {
           const std::size_t seq = text->find('\n', recordStart(*text, 999)) + 1;
           text->replace(seq, text->find('\n', seq) - seq, "");
           text->replace(text->find("+\n", seq) + 2, 150, "");
           *text = replaced(*text, "\n", "\r");
         }
       }},
      {"no final line end", 3000,
       [](std::string& r1, std::string& r2) {
         r1.pop_back();
         r2.pop_back();
       }},
      {"names differ at the first pair", 3500, [](std::string&, std::string& r2) { r2.replace(1, 2, "x0"); }},
      {"names differ at pair 999", 3500,
       [](std::string&, std::string& r2) { r2.insert(recordStart(r2, 999) + 1, "x"); }},
      {"names differ at pair 1000", 3500,
       [](std::string&, std::string& r2) { r2.insert(recordStart(r2, 1000) + 1, "x"); }},
      {"names differ at the last pair", 3500,
       [](std::string& r1, std::string&) { r1.insert(recordStart(r1, 3499) + 1, "x"); }},
      {"names differ twice: the first one is told", 3500,
       [](std::string& r1, std::string& r2) {
         // Both faults lie in the batch of pairs 2000 to 2999, one in each file. Pair 2100 must be
         // the one reported, although a scan that went on would also meet 2900.
         r2.insert(recordStart(r2, 2100) + 1, "x");
         r1.insert(recordStart(r1, 2900) + 1, "y");
       }},
      {"a long line, then differing names later", 3500,
       [](std::string& r1, std::string& r2) {
         // The name line "@r1200 1:N:0:1" has 14 characters, so offset 20 falls five bases into
         // the sequence, which grows to 550. This fault is in the second batch and the differing
         // name in the fourth, so a worker may meet the later one first.
         r1.insert(recordStart(r1, 1200) + 20, std::string(400, 'A'));
         r2.insert(recordStart(r2, 3100) + 1, "x");
       }},
      {"read 2 cut after a name line at pair 1000", 3500,
       [](std::string&, std::string& r2) { r2.resize(r2.find('\n', recordStart(r2, 1000)) + 1); }},
      {"read 1 cut inside a sequence", 3500,
       [](std::string& r1, std::string&) { r1.resize(recordStart(r1, 2500) + 60); }},
      {"read 1 holds one record fewer", 3500, [](std::string& r1, std::string&) { r1.resize(recordStart(r1, 3499)); }},
      {"read 2 holds a batch fewer", 3500, [](std::string&, std::string& r2) { r2.resize(recordStart(r2, 2500)); }},
      {"read 2 holds 1000 records fewer, ending where a batch does", 3500,
       [](std::string&, std::string& r2) { r2.resize(recordStart(r2, 2000)); }},
      {"sequence of 509 bases", 2000,
       [](std::string&, std::string& r2) {
         // 150 + 359 = 509, the longest line still read whole. The next case adds one base more
         // and reaches the limit.
         r2.insert(r2.find('\n', recordStart(r2, 1500)) + 1, std::string(359, 'A'));
       }},
      {"sequence of 510 bases in read 2", 2000,
       [](std::string&, std::string& r2) {
         r2.insert(r2.find('\n', recordStart(r2, 1500)) + 1, std::string(360, 'A'));
       }},
      {"quality of 5000 characters in read 1", 2000,
       [](std::string& r1, std::string&) {
         // `plus` is the line end before the separator, so `plus + 3` is the first quality
         // character. Record 1999 is the last in the file.
         const std::size_t plus = r1.find("\n+\n", recordStart(r1, 1999));
         r1.insert(plus + 3, std::string(5000, 'F'));
       }},
      {"a read-1 sequence of 3,000,000 bases", 2000,
       [](std::string& r1, std::string&) {
         // Nearly 3 MiB without a line end: the search for the end of this line runs over far more
         // text than a whole batch of normal records holds.
         r1.insert(r1.find('\n', recordStart(r1, 1700)) + 1, std::string(3'000'000, 'A'));
       }},
      {"a name line of 3,000,000 characters ends read 2", 2000,
       [](std::string&, std::string& r2) { r2 += "@" + std::string(3'000'000, 'n'); }},
      {"name line of 510 characters in read 1", 2500,
       [](std::string& r1, std::string&) { r1.insert(recordStart(r1, 2000) + 1, std::string(510 - 14, 'n')); }},
      {"name line of 509 characters in both", 2500,
       [](std::string& r1, std::string& r2) {
         // "@r2000 1:N:0:1" has 14 characters, so the line comes to exactly 509. Both files get
         // the same insertion, which keeps the names equal.
         r1.insert(recordStart(r1, 2000) + 1, std::string(509 - 14, 'n'));
         r2.insert(recordStart(r2, 2000) + 1, std::string(509 - 14, 'n'));
       }},
      {"empty line before more records of read 1", 3500,
       [](std::string& r1, std::string&) { r1.insert(recordStart(r1, 3000), "\n"); }},
      {"empty name line in read 2", 3500,
       [](std::string&, std::string& r2) { r2.insert(recordStart(r2, 1200), "\n"); }},
      {"5000 empty lines after both", 2500,
       [](std::string& r1, std::string& r2) {
         // More than the 4000 lines that 1000 records take up, so the empty tail cannot fit into
         // one batch. Read 2 gets the same tail with two-character line ends.
         r1 += std::string(5000, '\n');
         r2 += replaced(std::string(5000, '\n'), "\n", "\r\n");
       }},
      {"5000 empty lines, then a record in read 1", 2500,
       [](std::string& r1, std::string&) { r1 += std::string(5000, '\n') + "@late\nACGT\n+\nFFFF\n"; }},
      {"5000 empty lines, then a record in read 2", 2500,
       [](std::string&, std::string& r2) { r2 += std::string(5000, '\n') + "@late\n"; }},
      {"empty sequences", 2500,
       [](std::string& r1, std::string& r2) {
         r1 = replaced(r1, "\nACGTA", "\n");
         r2 = replaced(r2, "\nTT", "\n");
       }},
      {"read 1 empty", 2500, [](std::string& r1, std::string&) { r1.clear(); }},
      {"both nothing but line ends", 0,
       [](std::string& r1, std::string& r2) {
         r1 = "\n\r\n";
         r2 = "\r";
       }},
  };
  return table;
}

}  // namespace

TEST(DamagedPairs, ChunkedReadingGivesWhatTheSequentialReaderGaveForAnyNumberOfWorkers) {
  std::vector<std::unique_ptr<platform::WorkerPool>> pools;
  // The pools are made once and serve all cases, so a pool is also tried again after a scan that
  // failed.
  for (std::size_t threads : {1, 2, 3, 8}) pools.push_back(std::make_unique<platform::WorkerPool>(threads));
  std::size_t failures = 0;
  for (const Case& c : cases()) {
    // The texts are built anew for each case because `damage` changes them in place.
    std::string read1 = fastqText(records(c.records, false));
    std::string read2 = fastqText(records(c.records, true));
    c.damage(read1, read2);
    for (const auto& pool : pools) {
      // A new fixture for each pool, so counts and output of one scan cannot leak into the next.
      // The reference then reads the same two files with the same catalogue.
      ScanFixture scan(catalogue(), *pool);
      scan.writeInputs(read1, read2);
      const SequentialScan expected =
          sequentialScan(scan.read1Path().string(), scan.read2Path().string(), scan.record().mutDomains);
      // Equal results would prove little if both sides were zero. Index 0 is the "normal" entry,
      // which the planted cores must match.
      if (c.label == "sound") {  // the reference itself finds something to compare
        EXPECT_GT(expected.matches[0], 0);
        EXPECT_GT(expected.readsFailedToBeMapped, 0);
        EXPECT_GT(expected.qualityFailures[0], 0);
        EXPECT_LT(expected.read1Quality.q30Bases, expected.read1Quality.bases);
      }
      const std::string label = c.label + ", " + std::to_string(pool->threadCount()) + " workers";
      EXPECT_EQ(scan.scan(), expected.succeeded) << label;
      EXPECT_EQ(scan.feedback.messages(), expected.messages) << label;
      EXPECT_EQ(scan.record().totalNumberOfReads, expected.totalNumberOfReads) << label;
      EXPECT_EQ(scan.record().readsFailedToBeMapped, expected.readsFailedToBeMapped) << label;
      std::vector<std::int64_t> matches;
      std::vector<std::int64_t> qualityFailures;
      // The reference keeps its counts in one flat list, so the entries are laid out domain after
      // domain: D's two at 0 and 1, E's two at 2 and 3.
      for (const MutDomainPtr& domain : scan.record().mutDomains) {
        for (const MutationPtr& entry : domain->mutationMutAr) {
          matches.push_back(entry->match);
          qualityFailures.push_back(entry->qualityFailedPairs);
        }
      }
      EXPECT_EQ(matches, expected.matches) << label;
      EXPECT_EQ(qualityFailures, expected.qualityFailures) << label;
      EXPECT_EQ(scan.record().read1Quality, expected.read1Quality) << label;
      EXPECT_EQ(scan.record().read2Quality, expected.read2Quality) << label;
      EXPECT_EQ(readFile(scan.unassignedPath()), expected.unassignedText) << label;
      // Counts pairings of case and pool, not cases, hence the product in the last check.
      failures += expected.succeeded ? 0 : 1;
    }
  }
  // The table holds both kinds.
  EXPECT_GT(failures, 0u);
  EXPECT_LT(failures, cases().size() * pools.size());
}
