/*
 * Runs a patient's scan end to end on small FASTQ pairs written to disk, then checks the counts,
 * the window's fields and messages, and which files remain. Most tests build a ScanFixture over a
 * one-domain catalogue, start a record, write the pairs and call execute. File checks after
 * execute come behind waitForRemovals, because a working file may still be there when execute
 * returns. The two preferences that keep files live in the user defaults and outlast a test, so
 * tests that store one remove it at the end.
 */
#include "scan/MainRoutine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScanFixtures.h"
#include "calling/PreferenceTable.h"
#include "platform/PreferencesStore.h"
#include "scan/UnassignedReadsFile.h"

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The normal core. The mutant core in the catalogue differs from it in one base, the G at index 7,
// which is A there.
const std::string kCore = "GGAGCAGGTGGCGTAG";

// Builds new objects on each call, so no counts pass from one fixture to another. Tests rely on
// the order: entry 0 is the normal and entry 1 the mutant, as in match(0, 0).
MutDomainList catalogue() {
  return {domain("KRAS", {entry("KRAS_normal", kCore), entry("KRAS_mutant", "GGAGCAGATGGCGTAG")}, false, "SomaticDNA")};
}

// An absent value removes the key instead of storing false, so "never set" can be tested as a case
// of its own. Callers that choose a value do so before they build the fixture.
void storeKeepPreference(const std::optional<platform::PreferenceValue>& value) {
  auto store = platform::PreferencesStore::standardUserDefaults();
  if (value) store.setValue(preference::kLeaveFileForFailedToBeAssignedReads.key, *value);
  else store.removeValueForKey(preference::kLeaveFileForFailedToBeAssignedReads.key);
}

// What a job does before every execute: a fresh record from the run's catalogue.
void startPatient(ScanFixture& scan) {
  scan.startRecord();
  scan.record().file1 = "P1_S3_L001_R1_001.fastq.gz";
  scan.record().file2 = "P1_S3_L001_R2_001.fastq.gz";
  scan.record().patientNo = "3";
}

// Six pairs carry the normal core in both reads, at index 2 of read 1 and index 0 of read 2, and
// four carry no core at all. Tests therefore expect 10 reads, 6 mapped and 4 failed, and the four
// pairs are also the whole content of a kept unassigned-reads file.
void writeTenPairs(ScanFixture& scan) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 6; ++i) pairs.emplace_back("AA" + kCore, kCore + "TT");
  for (int i = 0; i < 4; ++i) pairs.emplace_back("ACGTACGT", "TTTTGGGG");
  scan.writePairs(pairs);
}

}  // namespace

TEST(MainRoutine, APatientsRecordCountsIntoACopyOfTheCatalogue) {
  ScanFixture scan(catalogue());
  const auto& copy = scan.record().mutDomains;
  ASSERT_EQ(copy.size(), 1u);
  // These compare pointers, not contents. The entries need the check as well as the domain: a
  // copied domain that still pointed to the catalogue's entries would add one patient's matches to
  // the next patient's.
  EXPECT_NE(copy[0], scan.catalogue[0]);
  EXPECT_NE(copy[0]->mutationMutAr[0], scan.catalogue[0]->mutationMutAr[0]);
  EXPECT_EQ(copy[0]->mutationMutAr[1]->coreSeq, "GGAGCAGATGGCGTAG");
}

TEST(MainRoutine, ExecuteScansCallsSummarisesAndCleansUp) {
  storeKeepPreference(std::nullopt);
  ScanFixture scan(catalogue());
  startPatient(scan);
  writeTenPairs(scan);
  ASSERT_TRUE(scan.execute());

  EXPECT_EQ(scan.record().totalNumberOfReads, 10);
  EXPECT_EQ(scan.record().readsMapped, 6);
  EXPECT_EQ(scan.record().readsFailedToBeMapped, 4);
  EXPECT_EQ(scan.match(0, 0), 6);
  // The mutant matched no pair, yet it must still receive a call: the calling step covers entries
  // with a count of zero too.
  EXPECT_FALSE(scan.record().mutDomains[0]->mutationMutAr[1]->posNegDetectedOrAlleleType.empty());
  EXPECT_EQ(scan.record().somaticDNAResultMutAr.size(), 1u);
  EXPECT_EQ(scan.catalogue[0]->mutationMutAr[0]->match, 0);  // the run's catalogue is untouched

  const auto fields = scan.feedback.fields();
  // Guards the subtraction below, which would wrap round for fewer than three fields, and keeps
  // the two file names apart from the three totals.
  ASSERT_GE(fields.size(), 5u);
  EXPECT_EQ(fields[0], std::make_pair(WindowField::file1, std::string("P1_S3_L001_R1_001.fastq.gz")));
  EXPECT_EQ(fields[1], std::make_pair(WindowField::file2, std::string("P1_S3_L001_R2_001.fastq.gz")));
  // Only the first two and the last three fields are fixed. Progress shown during the scan may put
  // others between them, so the totals are found from the end.
  const std::size_t end = fields.size() - 3;
  EXPECT_EQ(fields[end], std::make_pair(WindowField::totalNumberOfReads, std::string("10")));
  EXPECT_EQ(fields[end + 1], std::make_pair(WindowField::readsMapped, std::string("6")));
  EXPECT_EQ(fields[end + 2], std::make_pair(WindowField::readsFailedToBeMapped, std::string("4")));

  scan.routine.waitForRemovals();
  EXPECT_FALSE(std::filesystem::exists(scan.read1Path()));
  EXPECT_FALSE(std::filesystem::exists(scan.read2Path()));
  EXPECT_FALSE(std::filesystem::exists(scan.unassignedPath()));
  EXPECT_TRUE(scan.feedback.messages().empty());
}

// The type of the stored value matters as well as its truth: an integer 1, a real 1.0 and the
// strings "YES" and "true" all count as not set. The copies of the reads go in every case, since
// this preference governs the unassigned-reads file alone.
TEST(MainRoutine, OnlyTheBooleanTrueKeepsTheUnassignedReadsFile) {
  struct Case {
    std::string label;
    std::optional<platform::PreferenceValue> value;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt, false},
      {"false", platform::PreferenceValue(false), false},
      {"true", platform::PreferenceValue(true), true},
      {"number 1", platform::PreferenceValue(std::int64_t{1}), false},
      {"real 1", platform::PreferenceValue(1.0), false},
      {"string YES", platform::PreferenceValue(std::string("YES")), false},
      {"string true", platform::PreferenceValue(std::string("true")), false},
  };
  for (const Case& c : cases) {
    storeKeepPreference(c.value);
    ScanFixture scan(catalogue());
    startPatient(scan);
    writeTenPairs(scan);
    ASSERT_TRUE(scan.execute()) << c.label;
    scan.routine.waitForRemovals();
    EXPECT_EQ(std::filesystem::exists(scan.unassignedPath()), c.kept) << c.label;
    EXPECT_FALSE(std::filesystem::exists(scan.read1Path())) << c.label;
    EXPECT_FALSE(std::filesystem::exists(scan.read2Path())) << c.label;
  }
  storeKeepPreference(std::nullopt);
}

// The unassigned-reads file has a name only once a run that keeps it has succeeded, and then
// the mode of the working copies (0600 less the umask: its reads are patient data); it replaces
// an older file of that name, which is gone at the end of every other run.
TEST(MainRoutine, AKeptUnassignedReadsFileReplacesAnOlderOneWhichOtherwiseGoes) {
  // The faults stop a run at different points: with namesDiffer both inputs exist but disagree at
  // one pair, with noRead1Copy there is no read 1 to open.
  enum class Fault { none, namesDiffer, noRead1Copy };
  struct Case {
    std::string label;
    bool keep;
    Fault fault;
  };
  const std::vector<Case> cases = {
      {"succeeded, kept", true, Fault::none},
      {"succeeded, not kept", false, Fault::none},
      {"read names differ, kept", true, Fault::namesDiffer},
      {"no read-1 copy, kept", true, Fault::noRead1Copy},
  };
  // The umask can only be read by setting it, so it is set to 0 and put back at once. Files
  // created between the two calls would get too wide a mode.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    storeKeepPreference(c.keep ? std::optional(platform::PreferenceValue(true)) : std::nullopt);
    ScanFixture scan(catalogue());
    startPatient(scan);
    writeTenPairs(scan);
    if (c.fault == Fault::namesDiffer) {
      std::string read2 = readFile(scan.read2Path());
      // Renames one read of the read-2 copy only, so that the pair no longer agrees. The space in
      // the search text ends the name, so a longer name starting with r5 cannot be hit; three
      // characters replace three, and the rest of the header stays as it was.
      writeFile(scan.read2Path(), read2.replace(read2.find("@r5 "), 3, "@x5"));
    }
    if (c.fault == Fault::noRead1Copy) std::filesystem::remove(scan.read1Path());
    // Stands in for an older result. Its text differs from what a run writes, so appending to it
    // or leaving it in place would show in the content check below.
    writeFile(scan.unassignedPath(), "left over from an earlier run\n");
    EXPECT_EQ(scan.execute(), c.fault == Fault::none);
    scan.routine.waitForRemovals();
    // A file is expected only when both hold. The failed cases ask for the file too, which shows
    // that a failure overrides the preference.
    const bool kept = c.keep && c.fault == Fault::none;
    ASSERT_EQ(std::filesystem::exists(scan.unassignedPath()), kept);
    if (kept) {
      std::string unassigned;
      // Each unassigned pair gives two lines, the bases of read 1 and then of read 2, without
      // names or qualities: eight lines for the four pairs.
      for (int i = 0; i < 4; ++i) unassigned += "ACGTACGT\nTTTTGGGG\n";
      EXPECT_EQ(readFile(scan.unassignedPath()), unassigned);
      const auto permissions = std::filesystem::status(scan.unassignedPath()).permissions();
      // Masked to the nine permission bits before comparing. With a umask of 022, for example,
      // 0600 stays 0600, as the umask takes away only group and other bits.
      EXPECT_EQ(static_cast<mode_t>(permissions & std::filesystem::perms::all), kUnassignedReadsFileMode & ~umask);
    }
  }
  storeKeepPreference(std::nullopt);
}

// Naming the file can still fail after the scan, here for a folder made meanwhile at its path.
TEST(MainRoutine, AnUnassignedReadsFileThatCannotBeNamedIsReported) {
  ScanFixture scan(catalogue());
  scan.settings.leaveFileForFailedToBeAssignedReads = true;  // else it is never written
  startPatient(scan);
  writeTenPairs(scan);
  // Calls the scan step itself instead of execute, so that the test can act between the end of the
  // scan and the naming of the file.
  ASSERT_TRUE(scan.routine.prepareSeqR1andR2andCallPickupMatches(scan.patient));
  EXPECT_FALSE(std::filesystem::exists(scan.unassignedPath())) << "no name while it is written";
  // A file cannot be renamed onto a directory, so this takes the path while the finished reads
  // still have no name.
  std::filesystem::create_directory(scan.unassignedPath());
  EXPECT_FALSE(scan.routine.nameUnassignedReads());
  EXPECT_EQ(scan.feedback.messages(),
            std::vector<std::string>{"Cannot write " + scan.unassignedPath().string() + ": Is a directory.\n"});
}

TEST(MainRoutine, OnlyLeaveIntermediateFilesKeepsTheCopiesOfASucceededOrFailedRun) {
  storeKeepPreference(std::nullopt);
  // Both records are well formed, with one quality character per base. Only the headers differ,
  // @a/1 against @a/2, and that alone must make the scan fail.
  const std::string mismatched = "@a/1\n" + kCore + "\n+\n" + std::string(kCore.size(), 'I') + "\n";
  const std::string mismatchedRead2 = "@a/2\n" + asRead2(kCore) + "\n+\n" + std::string(kCore.size(), 'I') + "\n";
  struct Case {
    std::string label;
    std::optional<platform::PreferenceValue> leaveIntermediateFiles;
    bool scanFails;
    bool copiesKept;
  };
  const std::vector<Case> cases = {
      {"failed, preference absent", std::nullopt, true, false},
      {"failed, false", platform::PreferenceValue(false), true, false},
      {"failed, true", platform::PreferenceValue(true), true, true},
      {"succeeded, false", platform::PreferenceValue(false), false, false},
      {"succeeded, true", platform::PreferenceValue(true), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScanFixture scan(catalogue());
    // Set after the fixture is built, unlike the preference for unassigned reads, so this test
    // needs the value to be read later than the fixture's construction.
    if (c.leaveIntermediateFiles) scan.preferences.setValue(preference::kLeaveIntermediateFiles.key, *c.leaveIntermediateFiles);
    else scan.preferences.removeValueForKey(preference::kLeaveIntermediateFiles.key);
    startPatient(scan);
    if (c.scanFails) scan.writeInputs(mismatched, mismatchedRead2);
    else writeTenPairs(scan);
    EXPECT_EQ(scan.execute(), !c.scanFails);
    scan.routine.waitForRemovals();
    if (c.scanFails) {
      EXPECT_EQ(scan.feedback.messages(), std::vector<std::string>{"Two fastq files do not match at @a/1.\n"});
      // A failed scan must stop before calling and summarising, or results would be drawn from
      // partial counts.
      EXPECT_TRUE(scan.record().mutDomains[0]->mutationMutAr[1]->posNegDetectedOrAlleleType.empty());
      EXPECT_TRUE(scan.record().somaticDNAResultMutAr.empty());
    }
    EXPECT_EQ(std::filesystem::exists(scan.read1Path()), c.copiesKept);
    EXPECT_EQ(std::filesystem::exists(scan.read2Path()), c.copiesKept);
    EXPECT_FALSE(std::filesystem::exists(scan.unassignedPath()));  // partial after a failure
  }
  platform::PreferencesStore::standardUserDefaults().removeValueForKey(preference::kLeaveIntermediateFiles.key);
}

// With nothing to search for, even the six pairs that carry the normal core count as failed to be
// mapped, and the run still succeeds.
TEST(MainRoutine, EmptyCatalogueSummarisesNoDomain) {
  ScanFixture scan({});
  startPatient(scan);
  writeTenPairs(scan);
  ASSERT_TRUE(scan.execute());
  EXPECT_EQ(scan.record().readsFailedToBeMapped, 10);
  EXPECT_EQ(scan.record().readsMapped, 0);
  EXPECT_TRUE(scan.record().somaticDNAResultMutAr.empty());
  EXPECT_TRUE(scan.record().germlineDNAResultMutAr.empty());
}

TEST(MainRoutine, AnalysingTheSamePairTwiceGivesTheSameCounts) {
  ScanFixture scan(catalogue());
  std::vector<std::int64_t> counts;
  for (int run = 0; run < 2; ++run) {
    // The fresh record is what keeps the runs apart: counting on in the old one would give 12, 20
    // and 8 in the second round.
    startPatient(scan);
    writeTenPairs(scan);
    ASSERT_TRUE(scan.execute());
    scan.routine.waitForRemovals();  // before the next copies are written under the same names
    counts.push_back(scan.match(0, 0));
    counts.push_back(scan.record().totalNumberOfReads);
    counts.push_back(scan.record().readsFailedToBeMapped);
  }
  EXPECT_EQ(counts, (std::vector<std::int64_t>{6, 10, 4, 6, 10, 4}));
}

// The name is cut at the first "_R1_" and the ending added, so "_x_R1_y_R1_z.fastq" keeps only
// "_x". Without that mark the whole name stays, its .fastq included.
TEST(MainRoutine, UnassignedReadsFileLiesBesideTheRead1Copy) {
  EXPECT_EQ(unassignedReadsPathFor("/runs/A/_P1_S3_L001_R1_001.fastq"), "/runs/A/_P1_S3_L001.failedToBeAssignedReads");
  EXPECT_EQ(unassignedReadsPathFor("/runs/A/_x_R1_y_R1_z.fastq"), "/runs/A/_x.failedToBeAssignedReads");
  EXPECT_EQ(unassignedReadsPathFor("/runs/A/reads.fastq"), "/runs/A/reads.fastq.failedToBeAssignedReads");
}

// A worker that runs out of memory showing the scan's progress fails only its patient; the
// same workers then scan the next one.
TEST(MainRoutine, AWorkerThatRunsOutOfMemoryFailsThePatientAndLeavesNoWorkingFile) {
  // Declared before the fixture that uses it, so it is destroyed after it.
  platform::WorkerPool workers(2);
  ScanFixture scan(catalogue(), workers);
  scan.preferences.removeValueForKey(preference::kLeaveIntermediateFiles.key);
  // Three whole batches: whatever the order the workers merge in, each sees a whole number of
  // thousands merged, and shows it.
  std::vector<std::pair<std::string, std::string>> pairs(3000, {"ACGTACGT", "TTTTGGGG"});
  // The hook must throw on the workers alone. Fields shown from the test's own thread pass, so the
  // failure arises inside the scan and not before it.
  const std::thread::id testThread = std::this_thread::get_id();
  scan.feedback.beforeShowField = [testThread](WindowField) {
    if (std::this_thread::get_id() != testThread) throw std::bad_alloc();
  };
  startPatient(scan);
  scan.writePairs(pairs);
  EXPECT_FALSE(scan.execute());
  scan.routine.waitForRemovals();
  EXPECT_EQ(scan.feedback.messages(),
            std::vector<std::string>{"Not enough memory to scan " + scan.read1Path().string() + " and " +
                                     scan.read2Path().string() + ".\n"});
  // Checks the whole folder and not single paths, so a leftover under a temporary name would be
  // noticed too.
  EXPECT_TRUE(std::filesystem::is_empty(scan.dir.path())) << "no copy and no unassigned-reads file is left";

  // The fixture and the pool are kept on purpose: the second run shows that the workers survived
  // the exception and that nothing of the failed run enters the new count of 3000.
  scan.feedback.beforeShowField = nullptr;
  startPatient(scan);
  scan.writePairs(pairs);
  EXPECT_TRUE(scan.execute());
  EXPECT_EQ(scan.record().totalNumberOfReads, 3000);
  // Stays null only if the scan itself dealt with the exceptions, and none reached the pool as
  // unhandled.
  EXPECT_EQ(workers.unhandledFailure(), nullptr);
}
