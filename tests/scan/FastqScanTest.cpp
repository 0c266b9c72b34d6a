/*
 * Runs whole scans over small FASTQ files and compares the counts, the messages, the window fields
 * and the unassigned-reads file with values worked out from the input. Most tests take the same
 * path: build a catalogue, write the two inputs through a ScanFixture, scan, then look at its
 * record, feedback and output file. The bulk tests share numbered pairs in which those divisible
 * by ten carry the core, so the expected counts and output follow from the pair number alone.
 * Other tests write single records by hand to reach one rule of names, line ends or damage.
 * Inputs, name rule and preset totals must be in place before the scan is started.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "ScanFixtures.h"
#include "platform/WorkerPool.h"

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Carried by the matching pairs and equal to entry 0 of the catalogue below. The mutant entry
// differs in one base, at offset 7, so its count must stay 0.
const std::string kCore = "GGAGCAGGTGGCGTAG";

// Despite the name there are two entries: `match(0, 0)` is the normal one, `match(0, 1)` the
// mutant.
MutDomainList oneEntryCatalogue() {
  return {domain("D", {entry("normal", kCore), entry("mutant", "GGAGCAGATGGCGTAG")})};
}

// Pair i in read-1 orientation; every tenth carries the core in both reads.
std::pair<std::string, std::string> numberedPair(std::size_t i) {
  const std::string tag = std::to_string(i);
  std::string r1 = "AAAA" + tag + "CCCC";
  std::string r2 = "TTTT" + tag + "GGGG";
  // Digits become bases by their value modulo 4, so 0, 4 and 8 give A. Pair 27 turns into
  // "AAAAGTCCCC" and "TTTTGTGGGG". The cast is needed because isdigit is undefined for negative
  // char values.
  for (char& c : r1) c = std::isdigit(static_cast<unsigned char>(c)) ? "ACGT"[(c - '0') % 4] : c;
  for (char& c : r2) c = std::isdigit(static_cast<unsigned char>(c)) ? "ACGT"[(c - '0') % 4] : c;
  // The core goes to the end of read 1 and to the start of read 2. Pair 10 has "AAAACACCCC" before
  // it in read 1 and "TTTTCAGGGG" behind it in read 2.
  if (i % 10 == 0) {
    r1 += kCore;
    r2 = kCore + r2;
  }
  return {r1, r2};
}

// The position in the list is the pair number, which unassignedLinesOf relies on.
std::vector<std::pair<std::string, std::string>> numberedPairs(std::size_t count) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i < count; ++i) pairs.push_back(numberedPair(i));
  return pairs;
}

// Takes the index for the pair number, so the list must start at pair 0. A prefix of the numbered
// pairs is fine, a slice from the middle would drop the wrong ones.
std::string unassignedLinesOf(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text;
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (i % 10 != 0) text += pairs[i].first + "\n" + pairs[i].second + "\n";
  return text;
}

// The quality line is made as long as the sequence, at a high value throughout. An empty sequence
// gives an empty quality line, and the record still has its four lines.
std::string record(const std::string& name, const std::string& seq) {
  return name + "\n" + seq + "\n+\n" + std::string(seq.size(), 'I') + "\n";
}

}  // namespace

TEST(FastqScan, CountsEveryPairAndWritesTheUnassignedOnesInInputOrder) {
  // With batches of 1000 pairs, 2500 leaves a half-filled last batch and 8001 a last batch of a
  // single pair.
  for (std::size_t pairCount : {std::size_t{2500}, std::size_t{8001}}) {
    ScanFixture scan(oneEntryCatalogue());
    const auto pairs = numberedPairs(pairCount);
    scan.writePairs(pairs);
    ASSERT_TRUE(scan.scan()) << pairCount;
    // Rounds up, because pair 0 carries the core too: 2500 gives 250, and 8001 gives 801 for pairs
    // 0, 10, up to 8000.
    const auto expectedMatched = static_cast<std::int64_t>((pairCount + 9) / 10);
    EXPECT_EQ(scan.record().totalNumberOfReads, static_cast<std::int64_t>(pairCount));
    EXPECT_EQ(scan.match(0, 0), expectedMatched);
    EXPECT_EQ(scan.match(0, 1), 0);
    EXPECT_EQ(scan.record().mutDomains[0]->totalNumberOfNormalReads, expectedMatched);
    EXPECT_EQ(scan.record().mutDomains[0]->totalNumberOfMutantReads, 0);
    EXPECT_EQ(scan.record().readsFailedToBeMapped, static_cast<std::int64_t>(pairCount) - expectedMatched);
    EXPECT_EQ(scan.record().readsMapped, expectedMatched);
    EXPECT_EQ(readFile(scan.unassignedPath()), unassignedLinesOf(pairs));
    EXPECT_TRUE(scan.feedback.messages().empty());

    // Reset shown first (failed, mapped, total), progress in whole thousands with "0" beside
    // it, the totals last (total, failed, mapped).
    const auto fields = scan.feedback.fields();
    // Three fields from the reset and three totals. With fewer, the two groups checked below would
    // overlap, and `end` could wrap below zero.
    ASSERT_GE(fields.size(), 6u);
    EXPECT_EQ(fields[0], std::make_pair(WindowField::readsFailedToBeMapped, std::string("0")));
    EXPECT_EQ(fields[1], std::make_pair(WindowField::readsMapped, std::string("0")));
    EXPECT_EQ(fields[2], std::make_pair(WindowField::totalNumberOfReads, std::string("0")));
    const std::size_t end = fields.size() - 3;
    EXPECT_EQ(fields[end], std::make_pair(WindowField::totalNumberOfReads, std::to_string(pairCount)));
    EXPECT_EQ(fields[end + 1], std::make_pair(WindowField::readsFailedToBeMapped,
                                              std::to_string(static_cast<std::int64_t>(pairCount) - expectedMatched)));
    EXPECT_EQ(fields[end + 2], std::make_pair(WindowField::readsMapped, std::to_string(expectedMatched)));
    for (std::size_t i = 3; i < end; ++i) {
      if (fields[i].first == WindowField::totalNumberOfReads) {
        // from_chars leaves the value alone when the text is no number, so the -1 makes such a
        // field fail the check.
        std::int64_t shown = -1;
        std::from_chars(fields[i].second.data(), fields[i].second.data() + fields[i].second.size(), shown);
        EXPECT_TRUE(shown >= 0 && shown % 1000 == 0) << fields[i].second;
      } else {
        // While the scan runs, the failed and mapped fields must still show "0"; their real values
        // come with the final totals.
        EXPECT_EQ(fields[i].second, "0");
      }
    }
  }
}

TEST(FastqScan, CountsAreExactForAnyNumberOfWorkers) {
  // Several domains and entries, matches spread over 23 batches.
  const auto catalogue = [] {
    // A lambda, not one shared list: the domains are held through pointers and carry the counters,
    // so each scan gets objects of its own.
    return MutDomainList{
        domain("A", {entry("a0", kCore), entry("a1", "ACGTACGT", "R1"), entry("a2", "CCCCGG", "R2")}),
        domain("B", {entry("b0", "AAAAC", "R1")}, true),
        domain("C", {entry("c0", "TTTTA", "R2"), entry("c1", "GTRG", "R1")})};
  };
  // 22 full batches and one of 345 pairs, enough work for eight workers to finish batches out of
  // order.
  const auto pairs = numberedPairs(22345);
  // The pools are declared before the fixtures and are therefore destroyed after them.
  platform::WorkerPool oneWorker(1);
  platform::WorkerPool eightWorkers(8);
  ScanFixture serial(catalogue(), oneWorker);
  ScanFixture parallel(catalogue(), eightWorkers);
  serial.writePairs(pairs);
  parallel.writePairs(pairs);
  ASSERT_TRUE(serial.scan());
  ASSERT_TRUE(parallel.scan());
  EXPECT_EQ(parallel.record().totalNumberOfReads, 22345);
  EXPECT_EQ(parallel.record().totalNumberOfReads, serial.record().totalNumberOfReads);
  EXPECT_EQ(parallel.record().readsFailedToBeMapped, serial.record().readsFailedToBeMapped);
  EXPECT_EQ(parallel.record().readsMapped, serial.record().readsMapped);
  for (std::size_t d = 0; d < 3; ++d) {
    const auto& entries = serial.record().mutDomains[d]->mutationMutAr;
    for (std::size_t e = 0; e < entries.size(); ++e) EXPECT_EQ(parallel.match(d, e), serial.match(d, e)) << d << e;
    EXPECT_EQ(parallel.record().mutDomains[d]->totalNumberOfMutantReads,
              serial.record().mutDomains[d]->totalNumberOfMutantReads);
  }
  // Keeps the comparison from passing on two scans that found nothing. The unassigned text is also
  // compared whole, so a batch written out of turn would show.
  EXPECT_GT(serial.match(0, 0), 0);
  EXPECT_GT(serial.record().readsFailedToBeMapped, 0);
  const std::string unassigned = readFile(serial.unassignedPath());
  EXPECT_FALSE(unassigned.empty());
  EXPECT_EQ(readFile(parallel.unassignedPath()), unassigned);
}

TEST(FastqScan, ReadNamesAgreeUpToTheirFirstSpace) {
  struct Case {
    std::string read1Name;
    std::string read2Name;
    std::string message;  // empty when the names agree
  };
  // The message quotes read 1's name up to the first space: "@r7/1 x" is told as "@r7/1". A tab
  // does not end the name, so "@r7\tx" is quoted whole.
  const std::vector<Case> cases = {
      {"@A:1:B 1:N:0:1", "@A:1:B 2:N:0:1", ""},
      {"@A:1:B", "@A:1:B 2:N:0:1", ""},
      {"@r7", "@r7", ""},
      {"@r7/1", "@r7/2", "Two fastq files do not match at @r7/1.\n"},
      {"@r7/1 x", "@r7/2 x", "Two fastq files do not match at @r7/1.\n"},
      {"@r7\tx", "@r7\ty", "Two fastq files do not match at @r7\tx.\n"},  // a tab is no space
  };
  for (const Case& c : cases) {
    ScanFixture scan(oneEntryCatalogue());
    // The second records agree in all cases, so a failure can come from the first names alone, and
    // a success must count exactly 2 pairs.
    scan.writeInputs(record(c.read1Name, "ACGT") + record("@second", "ACGT"),
                     record(c.read2Name, "ACGT") + record("@second", "ACGT"));
    EXPECT_EQ(scan.scan(), c.message.empty()) << c.read1Name;
    if (c.message.empty()) {
      EXPECT_TRUE(scan.feedback.messages().empty());
      EXPECT_EQ(scan.record().totalNumberOfReads, 2);
    } else {
      EXPECT_EQ(scan.feedback.messages(), std::vector<std::string>{c.message});
    }
  }
}

TEST(FastqScan, SlashSuffixesAgreeOnlyUnderTheirOwnRule) {
  struct Case {
    std::string read1Name;
    std::string read2Name;
    bool agreeWhenExact;
    bool agreeWithSlashSuffix;
  };
  // The suffix rule accepts equal names as well, and otherwise "/1" in read 1 with "/2" in read 2
  // behind the same stem. Swapped suffixes, other digits, a suffix on one side or another
  // separator stay a mismatch under both rules.
  const std::vector<Case> cases = {
      {"@r7/1", "@r7/2", false, true},
      {"@r7/1 1:N:0:1", "@r7/2 2:N:0:1", false, true},  // the comment is cut off first
      {"@r7", "@r7", true, true},
      {"@r7/1", "@r7/1", true, true},
      {"@r7/2", "@r7/1", false, false},  // the wrong way round
      {"@r7/1", "@r7", false, false},
      {"@r7/1", "@r8/2", false, false},
      {"@r7/3", "@r7/4", false, false},
      {"@r7_1", "@r7_2", false, false},
  };
  for (const Case& c : cases) {
    for (const ReadNameRule rule : {ReadNameRule::exact, ReadNameRule::slashSuffix}) {
      SCOPED_TRACE(c.read1Name + " / " + c.read2Name + (rule == ReadNameRule::exact ? ", exact" : ", slash suffix"));
      const bool agree = rule == ReadNameRule::exact ? c.agreeWhenExact : c.agreeWithSlashSuffix;
      ScanFixture scan(oneEntryCatalogue());
      // The rule belongs to the patient and has to be set before the scan.
      scan.patient.readNameRule = rule;
      scan.writeInputs(record(c.read1Name, "ACGT") + record("@second", "ACGT"),
                       record(c.read2Name, "ACGT") + record("@second", "ACGT"));
      EXPECT_EQ(scan.scan(), agree);
      if (agree) {
        EXPECT_EQ(scan.record().totalNumberOfReads, 2);
      } else {
        // Without a space, find gives npos and substr keeps the whole name, so the line serves
        // names with and without a comment.
        const std::string read1Name = c.read1Name.substr(0, c.read1Name.find(' '));
        EXPECT_EQ(scan.feedback.messages(), std::vector<std::string>{"Two fastq files do not match at " + read1Name + ".\n"});
      }
    }
  }
}

TEST(FastqScan, InputEndsCleanlyOnlyWhereBothFilesEnd) {
  const std::string two = record("@a", "ACGT") + record("@b", "ACGT");
  struct Case {
    std::string label;
    std::string read1;
    std::string read2;
    std::string message;  // "<1>" and "<2>" stand for the copies' paths
  };
  // Line ends behind the last record are harmless, but a record behind an empty line is not. The
  // lengths count the whole line: "@" with 509 letters makes 510 and is refused, "@" with 508
  // makes 509 and passes. Record numbers in the messages start at 1.
  const std::vector<Case> cases = {
      {"empty line after the last record", two + "\n", two + "\n", ""},
      {"line ends after the last record", two + "\r\n\n", two, ""},
      {"no final line end", two.substr(0, two.size() - 1), two.substr(0, two.size() - 1), ""},
      {"both empty", "", "", "<1> and <2> hold no reads.\n"},
      {"nothing but line ends", "\n\n", "\r\n", "<1> and <2> hold no reads.\n"},
      {"read 2 holds fewer", two + record("@c", "ACGT"), two, "<1> and <2> hold different numbers of reads.\n"},
      {"read 1 holds fewer", two, two + record("@c", "ACGT"), "<1> and <2> hold different numbers of reads.\n"},
      {"read 1 ends at an empty line", two + "\n" + record("@c", "ACGT"), two,
       "Empty line before the last read of <1>.\n"},
      {"read 2 cut after a name line", two, record("@a", "ACGT") + "@b\n", "<2> ends in the middle of record 2.\n"},
      {"read 1 lacks its quality line", record("@a", "ACGT") + "@b\nACGT\n+\n", two,
       "<1> ends in the middle of record 2.\n"},
      {"sequence line too long", record("@a", std::string(510, 'A')), record("@a", "ACGT"), "Line too long in <1>.\n"},
      {"FASTA named as FASTQ", ">a\nACGT\n>b\nACGT\n", two,
       "<1>: record 1 is not a FASTQ record: its name line does not begin with \"@\".\n"},
      {"a read 2 record without its name line", two, record("@a", "ACGT") + "ACGT\n+\nIIII\n",
       "<2>: record 2 is not a FASTQ record: its name line does not begin with \"@\".\n"},
      {"a third line that is no separator", two, "@a\nACGT\n-\nIIII\n" + record("@b", "ACGT"),
       "<2>: record 1 is not a FASTQ record: its third line does not begin with \"+\".\n"},
      {"name line too long in read 1", record("@" + std::string(509, 'n'), "ACGT"), two, "Line too long in <1>.\n"},
      {"name line too long in read 2", two, record("@a" + std::string(600, 'n'), "ACGT"), "Line too long in <2>.\n"},
      {"name line of 509 characters", record("@" + std::string(508, 'n'), "ACGT"),
       record("@" + std::string(508, 'n'), "ACGT"), ""},
  };
  for (const Case& c : cases) {
    ScanFixture scan(oneEntryCatalogue());
    scan.writeInputs(c.read1, c.read2);
    std::string expected = c.message;
    // The paths are known once the fixture exists, so the marks are filled in here. One
    // replacement for each mark is enough, as no message names a file twice; 3 is the length of a
    // mark.
    for (const auto& [mark, path] : {std::pair{std::string("<1>"), scan.read1Path().string()},
                                     std::pair{std::string("<2>"), scan.read2Path().string()}})
      if (const auto at = expected.find(mark); at != std::string::npos) expected.replace(at, 3, path);
    // An empty message in the table means that the scan must succeed and report nothing.
    EXPECT_EQ(scan.scan(), expected.empty()) << c.label;
    EXPECT_EQ(scan.feedback.messages(), expected.empty() ? std::vector<std::string>{} : std::vector{expected})
        << c.label;
  }
}

TEST(FastqScan, BatchesHandedOverBeforeAFailureAreStillMerged) {
  ScanFixture scan(oneEntryCatalogue());
  const auto pairs = numberedPairs(2500);
  scan.writePairs(pairs);
  // Break the names of pair 2200: the first two batches are scanned, the third never.
  std::string read2 = readFile(scan.read2Path());
  // The search text runs to the line end and starts at "@", so it can match nothing but the name
  // line of pair 2200.
  const std::string name = "@r2200 2:N:0:1\n";
  read2.replace(read2.find(name), name.size(), "@other 2:N:0:1\n");
  writeFile(scan.read2Path(), read2);

  EXPECT_FALSE(scan.scan());
  EXPECT_EQ(scan.feedback.messages(), std::vector<std::string>{"Two fastq files do not match at @r2200.\n"});
  // Pairs 2000 to 2199 are sound, yet they share the batch with the broken one and are left out of
  // the counts and the output. Of the first 2000 pairs a tenth match, hence 200.
  EXPECT_EQ(scan.record().totalNumberOfReads, 2000);
  EXPECT_EQ(scan.match(0, 0), 200);
  EXPECT_EQ(readFile(scan.unassignedPath()),
            unassignedLinesOf(std::vector<std::pair<std::string, std::string>>(pairs.begin(), pairs.begin() + 2000)));
}

TEST(FastqScan, PairsWithAnEmptySequenceAreReadButNotCounted) {
  ScanFixture scan(oneEntryCatalogue());
  // Pair a lacks read 1's sequence and pair b read 2's. Neither enters the total, the failed count
  // or the unassigned file, which leaves pair c with the core in both reads.
  scan.writeInputs(record("@a", "") + record("@b", "ACGT") + record("@c", kCore),
                   record("@a", "ACGT") + record("@b", "") + record("@c", asRead2(kCore)));
  ASSERT_TRUE(scan.scan());
  EXPECT_EQ(scan.record().totalNumberOfReads, 1);
  EXPECT_EQ(scan.record().readsFailedToBeMapped, 0);
  EXPECT_EQ(scan.match(0, 0), 1);
  EXPECT_EQ(readFile(scan.unassignedPath()), "");
}

TEST(FastqScan, Read2IsTurnedIntoRead1OrientationForTheUnassignedFile) {
  ScanFixture scan(oneEntryCatalogue());
  scan.writeInputs(record("@a", "acgtNx"), record("@a", "acgNR"));
  ASSERT_TRUE(scan.scan());
  // Read 2 is reversed and complemented: "acgNR" is taken from its end as R, N, g, c, a and
  // becomes N, N, C, G, T. Lower case comes out as upper case and R, which is no plain base, as N.
  EXPECT_EQ(readFile(scan.unassignedPath()), "acgtNx\nNNCGT\n");  // read 1 exactly as read
}

TEST(FastqScan, ACopyThatCannotBeOpenedFailsAfterTheUnassignedFileIsCreated) {
  {
    ScanFixture scan(oneEntryCatalogue());
    writeFile(scan.read2Path(), record("@a", "ACGT"));
    // The old content shows that the file is emptied even though the scan then fails; results of
    // an earlier run must not be taken for those of this one.
    writeFile(scan.unassignedPath(), "left over from an earlier run\n");
    EXPECT_FALSE(scan.scan());
    EXPECT_EQ(scan.feedback.messages(), std::vector<std::string>{"Cannot read " + scan.read1Path().string() + ": No such file or directory.\n"});
    ASSERT_TRUE(std::filesystem::exists(scan.unassignedPath()));
    EXPECT_EQ(readFile(scan.unassignedPath()), "");
  }
  {
    ScanFixture scan(oneEntryCatalogue());
    // Read 1 is present this time, so the message must name the second copy.
    writeFile(scan.read1Path(), record("@a", "ACGT"));
    EXPECT_FALSE(scan.scan());
    EXPECT_EQ(scan.feedback.messages(), std::vector<std::string>{"Cannot read " + scan.read2Path().string() + ": No such file or directory.\n"});
    EXPECT_TRUE(std::filesystem::exists(scan.unassignedPath()));
  }
  {
    ScanFixture scan(oneEntryCatalogue());
    // Both inputs are sound here, so the output path alone can make the scan fail.
    scan.writeInputs(record("@a", "ACGT"), record("@a", "ACGT"));
    std::filesystem::create_directory(scan.unassignedPath());  // cannot be created as a file
    EXPECT_FALSE(scan.scan());
    EXPECT_EQ(scan.feedback.messages(),
              std::vector<std::string>{"Cannot write " + scan.unassignedPath().string() + ": Is a directory.\n"});
  }
}

TEST(FastqScan, AReadErrorFailsTheScan) {
  ScanFixture scan(oneEntryCatalogue());
  // A regular file whose reading fails: the process's own memory, read from address 0.
  std::filesystem::create_symlink("/proc/self/mem", scan.read1Path());
  // Read 2 is sound, so the error must come from reading read 1. The file is opened without
  // trouble and fails at the first read, unlike the missing copies above.
  writeFile(scan.read2Path(), record("@a", "ACGT"));
  EXPECT_FALSE(scan.scan());
  EXPECT_EQ(scan.feedback.messages(), std::vector<std::string>{"Cannot read " + scan.read1Path().string() + ": Input/output error.\n"});
}

TEST(FastqScan, EmptyCatalogueLeavesEveryPairUnassigned) {
  ScanFixture scan({});
  const auto pairs = numberedPairs(1000);
  scan.writePairs(pairs);
  ASSERT_TRUE(scan.scan());
  EXPECT_EQ(scan.record().totalNumberOfReads, 1000);
  EXPECT_EQ(scan.record().readsFailedToBeMapped, 1000);
  EXPECT_EQ(scan.record().readsMapped, 0);
  // unassignedLinesOf would leave out every tenth pair. Without entries those stay unassigned too,
  // so the expected text is put together from all pairs.
  std::string expected;  // 2000 lines: read 1, then read 2, of every pair
  for (const auto& [read1, read2] : pairs) expected += read1 + "\n" + read2 + "\n";
  EXPECT_EQ(readFile(scan.unassignedPath()), expected);
}

TEST(FastqScan, DomainWithoutEntriesKeepsItsTotals) {
  MutDomainList catalogue = oneEntryCatalogue();
  catalogue.push_back(domain("Empty", {}));
  ScanFixture scan(catalogue);
  // Values other than zero, set before the scan: they show whether a domain without entries is
  // passed over or has its totals overwritten with 0.
  scan.record().mutDomains[1]->totalNumberOfNormalReads = 7;
  scan.record().mutDomains[1]->totalNumberOfMutantReads = 3;
  scan.writePairs(numberedPairs(20));
  ASSERT_TRUE(scan.scan());
  EXPECT_EQ(scan.record().mutDomains[1]->totalNumberOfNormalReads, 7);
  EXPECT_EQ(scan.record().mutDomains[1]->totalNumberOfMutantReads, 3);
}

TEST(FastqScan, MutantTotalIsTheSumOfTheLaterEntries) {
  // The first entry counts as normal, the later ones as mutant.
  const MutDomainList catalogue = {domain("D", {entry("n", "AAAAAAAAAA", "R1"), entry("m1", "CCCCCCCCCC", "R1"),
                                                entry("m2", "GGGGGGGGGG", "R1")})};
  ScanFixture scan(catalogue);
  std::vector<std::pair<std::string, std::string>> pairs;
  // The three counts differ, so entries mixed up with each other would change the totals: 40
  // normal, and 3 + 5 = 8 mutant. Read 2 is a lone "T" and plays no part in the "R1" entries.
  for (int i = 0; i < 40; ++i) pairs.emplace_back("AAAAAAAAAA", "T");
  for (int i = 0; i < 3; ++i) pairs.emplace_back("CCCCCCCCCC", "T");
  for (int i = 0; i < 5; ++i) pairs.emplace_back("GGGGGGGGGG", "T");
  scan.writePairs(pairs);
  ASSERT_TRUE(scan.scan());
  EXPECT_EQ(scan.record().mutDomains[0]->totalNumberOfNormalReads, 40);
  EXPECT_EQ(scan.record().mutDomains[0]->totalNumberOfMutantReads, 8);
}
