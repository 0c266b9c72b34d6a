/*
 * Checks that merging saved result documents gives the same results as analysing the whole
 * directory at once, and that merge refuses input it cannot join. Each test gets a fresh
 * demonstration run and an empty settings folder, makes its documents by running the analysis,
 * merges them and compares files, output streams and exit codes. The analyses are real child
 * processes, so a document reaches merge just as a user's would. Refusals are expected with exit
 * code 2 and no output, while an output that cannot be written gives 1 and leaves the other
 * outputs in place. The last test reads the merged document through the library to see what it
 * records about its sources.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "calling/RunProvenance.h"
#include "cli/CliTestNames.h"
#include "document/DocumentFixture.h"
#include "document/ResultDocument.h"
#include "platform/Sha256.h"
#include "support/ResultRecordsMatch.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

// The read-1 files of the demonstration run, in the order of their sample numbers.
const std::vector<std::string> kDemoRead1InSampleOrder = {
    "Delta_S1_L001_R1_001.fastq.gz", "Bravo_S2_L001_R1_001.fastq.gz", "Echo_S4_L001_R1_001.fastq.gz",
    "Alpha_S7_L001_R1_001.fastq.gz", "Charlie_S10_L001_R1_001.fastq"};

// The records and selected row of a saved result document.
struct SavedResults {
  std::vector<tavlo::SummaryForEachPatientPtr> records;
  // A row that no test expects. A failed read returns this default with no records, so a later
  // comparison with 0 or 4 fails as well.
  std::int64_t selectedRow = -2;
};

// The patients of a JSON result, without the provenance and the input sizes it gives: a merge
// is no analysis run and records neither, so its sizes are null.
std::string patientsOfJson(const std::string& json) {
  // Finds the key by its line break and exactly two spaces of indentation, so a "patients" key
  // nested deeper would not match. What stands before it is dropped.
  const std::size_t patients = json.find("\n  \"patients\": [");
  // Returns the whole JSON after the notice, so that a failed comparison shows what was there
  // instead.
  if (patients == std::string::npos) return "no patients in: " + json;
  // Only numbers are replaced: "size": 1234 becomes "size": null, and a size that is null already
  // stays so. After this both sides can be compared as text.
  static const std::regex size("\"size\": [0-9]+");
  return std::regex_replace(json.substr(patients), size, "\"size\": null");
}

// Reports a failed read without ending the test, since a fatal assertion cannot be used in a
// function that returns a value.
SavedResults readSaved(const fs::path& path) {
  tavlo::ResultDocumentContents document;
  std::string message;
  if (!tavlo::readResultDocument(path, document, message)) {
    ADD_FAILURE() << message;
    return {};
  }
  return {document.summaryForEachPatientMutAr, document.selectedPatientRowNo};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  // Each round takes the text up to the next line break, or to the end when there is none. As
  // start then passes the last break, a final newline adds no empty line, and empty text gives no
  // lines.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    all.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return all;
}

// The members are made anew for each test, so a test may delete or overwrite files of the
// demonstration run without touching the others. A fatal failure of the generator in SetUp keeps
// the test body from running.
class Merge : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(runProcess({kGenerator, "--out", demo.string()}).exitCode, 0); }

  ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    // Points the program at an empty settings folder, so that settings stored by whoever runs the
    // tests cannot change the results.
    return runProcess(args, {"XDG_CONFIG_HOME=" + config.path().string()});
  }
  // Analyses every patient of the demonstration run on its own, each saved to its own document.
  std::vector<std::string> savePatientsOneByOne() {
    // The result follows kDemoRead1InSampleOrder: 0 is Delta, 1 Bravo, 2 Echo, 3 Alpha and 4
    // Charlie. Tests pick documents by these indices. A failed analysis is reported but its name
    // is still added, so the indices stay right.
    std::vector<std::string> documents;
    for (const std::string& read1 : kDemoRead1InSampleOrder) {
      const std::string document = (work / (read1 + ".tavlo")).string();
      auto analysed = cli({"analyze", "--save", document, (demo / read1).string()});
      EXPECT_EQ(analysed.exitCode, 0) << analysed.standardError;
      documents.push_back(document);
    }
    return documents;
  }

  TempDir config{"tavlo-cli-config"};
  TempDir work{"tavlo-merge"};
  // Built from work, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  fs::path demo = work / "demo-run";
};

}  // namespace

// Takes one whole directory job as the standard and merges the same patients from two sets of
// documents, one made from single read-1 files and one with --sample. Reports and summaries must
// match to the byte; JSON is compared without provenance and sizes, and the saved records by their
// content.
TEST_F(Merge, PatientDocumentsJoinedInSampleOrderAreTheDirectoryJob) {
  auto all = cli({"analyze", "--all", "--save", (work / "all.tavlo").string(), "--report",
                  (work / "all-report.txt").string(), "--summary", (work / "all-summary.txt").string(), "--json", (work / "all.json").string(),
                  demo.string()});
  ASSERT_EQ(all.exitCode, 0) << all.standardError;
  const SavedResults expected = readSaved(work / "all.tavlo");
  ASSERT_EQ(expected.records.size(), 5u);

  // The patients as the directory job takes them, each analysed by a directory job of its own.
  auto listed = cli({"analyze", "--all", "--list-patients", demo.string()});
  ASSERT_EQ(listed.exitCode, 0) << listed.standardError;
  std::vector<std::string> bySample;
  std::string expectedListing;
  for (const std::string& read1 : kDemoRead1InSampleOrder) {
    // Cuts the number out from between "_S" and "_L001". In Charlie_S10_L001_R1_001.fastq these
    // stand at 7 and 11, so 11 - 7 - 2 = 2 characters from position 9 give "10".
    const std::string sampleNo = read1.substr(read1.find("_S") + 2, read1.find("_L001") - read1.find("_S") - 2);
    std::string read2 = read1;
    read2.replace(read2.find("_R1_"), 4, "_R2_");
    // One line per patient: sample number, read-1 name and read-2 name, parted by tabs. The
    // numbers run 1, 2, 4, 7, 10, so an order by text, with 10 before 2, would fail the comparison
    // below.
    expectedListing += sampleNo + "\t" + read1 + "\t" + read2 + "\n";
    const std::string document = (work / ("S" + sampleNo + ".tavlo")).string();
    auto analysed = cli({"analyze", "--all", "--sample", sampleNo, "--save", document, demo.string()});
    ASSERT_EQ(analysed.exitCode, 0) << analysed.standardError;
    EXPECT_EQ(readSaved(document).records.size(), 1u);
    bySample.push_back(document);
  }
  EXPECT_EQ(listed.standardOutput, expectedListing);

  const struct {
    const char* what;
    std::vector<std::string> documents;
  } cases[] = {{"single-patient jobs", savePatientsOneByOne()}, {"directory jobs of one sample", bySample}};
  // Both rounds write to the same merged files. The exit code is therefore asserted before they
  // are read, so that a failed second merge is not judged by the files of the first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"merge", "--save", (work / "merged.tavlo").string(), "--report",
                                     (work / "merged-report.txt").string(), "--summary",
                                     (work / "merged-summary.txt").string(), "--json",
                                     (work / "merged.json").string()};
    args.insert(args.end(), c.documents.begin(), c.documents.end());
    auto merged = cli(args);
    ASSERT_EQ(merged.exitCode, 0) << merged.standardError;
    // Nothing goes to standard output when outputs are named; without any, merge prints the
    // summary, as a later test shows.
    EXPECT_EQ(merged.standardOutput, "");
    EXPECT_EQ(readFile(work / "merged-report.txt"), readFile(work / "all-report.txt"));
    EXPECT_EQ(readFile(work / "merged-summary.txt"), readFile(work / "all-summary.txt"));
    EXPECT_EQ(patientsOfJson(readFile(work / "merged.json")), patientsOfJson(readFile(work / "all.json")));
    const SavedResults actual = readSaved(work / "merged.tavlo");
    tavlo::test::expectSameRecords(expected.records, actual.records);
    // Rows count from 0, so 4 is the last of the five patients. The directory job selects the same
    // one.
    EXPECT_EQ(actual.selectedRow, 4);
    EXPECT_EQ(actual.selectedRow, expected.selectedRow);
  }
}

// Covers how --sample and --list-patients depend on --all and exclude each other, and which sample
// numbers are accepted.
TEST_F(Merge, OneSampleAndTheListingOfADirectoryJobNeedItAndAreRefusedAsItIs) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // Each case pairs the arguments with a part of the message that must name the problem. "04" is
  // refused although it would read as 4: a number has to be written without a leading zero. 3 is
  // well formed, but the demonstration run has no such sample.
  for (const Case& c : std::vector<Case>{{{"--sample", "4", demo.string()}, "--sample needs --all."},
                                         {{"--list-patients", demo.string()}, "--list-patients needs --all."},
                                         {{"--all", "--sample", "04", demo.string()}, "not '04'"},
                                         {{"--all", "--sample", "0", demo.string()}, "not '0'"},
                                         {{"--all", "--sample", "x", demo.string()}, "not 'x'"},
                                         {{"--all", "--sample", "2", "--list-patients", demo.string()}, "exclude"},
                                         {{"--all", "--sample", "3", demo.string()}, "No patient has the sample number 3 in "}}) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "analyze");
    auto refused = cli(args);
    EXPECT_EQ(refused.exitCode, 2) << c.named;
    EXPECT_NE(refused.standardError.find(c.named), std::string::npos) << refused.standardError;
    EXPECT_EQ(refused.standardOutput, "");
  }
  // With one partner gone the listing is refused as a whole: no lines for the complete patients,
  // only the message naming the lone file.
  fs::remove(demo / "Bravo_S2_L001_R2_001.fastq.gz");
  auto unpaired = cli({"analyze", "--all", "--list-patients", demo.string()});
  EXPECT_EQ(unpaired.exitCode, 2);
  EXPECT_EQ(unpaired.standardError, "Patient 2 has unpaired fastq file: Bravo_S2_L001_R1_001.fastq.gz has no read-2 file.\n");
  EXPECT_EQ(unpaired.standardOutput, "");
}

// Merging the single-sample jobs of a folder must give the report of the whole job, and their
// notes, put together, its standard error.
TEST_F(Merge, ADirectoryJobOfOneSampleIsThatSampleOfTheWholeDirectoryJob) {
  // Where a single-patient job of the read-1 file differs from the directory job: the partner
  // it prefers (the plain one, beside a plain read 1) and the note on other lanes.
  TempDir folder("tavlo-one-sample");
  const auto [read1, read2] = tavlo::test::fastqPairTexts(5, 1);
  writeFile(folder / "P_S3_L001_R1_001.fastq", read1);
  writeFile(folder / "P_S3_L001_R2_001.fastq", read2);
  // Patient 3 has two candidates for read 2, plain and compressed. The directory job's report
  // names the compressed one, and that of the single-patient job must not.
  writeFile(folder / "P_S3_L001_R2_001.fastq.gz", tavlo::test::gzipMember(read2));
  // A read-1 file of a second lane. It brings about the note on other lanes that is expected for
  // patient 3.
  writeFile(folder / "P_S3_L002_R1_001.fastq", read1);
  writeFile(folder / "Q_S4_L001_R1_001.fastq", read1);
  writeFile(folder / "Q_S4_L001_R2_001.fastq", read2);

  // The pair left out makes the exit status 1, in the whole job as in that of its sample.
  auto whole = cli({"analyze", "--all", "--report", "-", folder.path().string()});
  EXPECT_EQ(whole.exitCode, 1) << whole.standardError;
  std::vector<std::string> merge = {"merge", "--report", "-"};
  std::string notes;
  // Sample 3 has the left-out files and ends with 1, sample 4 is complete and ends with 0. The
  // order matters: the notes are joined in it and must equal the whole job's standard error.
  for (const auto& [sampleNo, exitCode] : {std::pair{"3", 1}, std::pair{"4", 0}}) {
    // Adds the document to the coming merge command first, then uses merge.back() as the file to
    // save to, so both name the same path.
    merge.push_back((work / (std::string(sampleNo) + ".tavlo")).string());
    auto oneSample = cli({"analyze", "--all", "--sample", sampleNo, "--save", merge.back(), folder.path().string()});
    EXPECT_EQ(oneSample.exitCode, exitCode) << oneSample.standardError;
    notes += oneSample.standardError;
  }
  auto merged = cli(merge);
  ASSERT_EQ(merged.exitCode, 0) << merged.standardError;
  EXPECT_EQ(merged.standardOutput, whole.standardOutput);
  EXPECT_NE(whole.standardOutput.find("\nP_S3_L001_R2_001.fastq.gz\n"), std::string::npos) << whole.standardOutput;
  // Makes sure that the note is really there. Without this, the comparison with the whole job
  // would also hold for two empty texts.
  EXPECT_EQ(notes.rfind("Patient 3: files of other lanes are not analysed.\n", 0), 0u) << notes;
  EXPECT_EQ(whole.standardError, notes);

  // The single-patient job on the same read-1 file differs in both points: it does not name the
  // compressed partner, and it ends with 0 and without a note on the other lane.
  auto single = cli({"analyze", "--report", "-", (folder / "P_S3_L001_R1_001.fastq").string()});
  ASSERT_EQ(single.exitCode, 0) << single.standardError;
  EXPECT_EQ(single.standardOutput.find("P_S3_L001_R2_001.fastq.gz"), std::string::npos) << single.standardOutput;
  EXPECT_EQ(single.standardError, "");
}

// With no output option merge prints the summary, in the order of its arguments and not of the
// sample numbers.
TEST_F(Merge, KeepsTheOrderGivenAndWritesTheSummaryWhenNoOutputIsNamed) {
  const std::vector<std::string> documents = savePatientsOneByOne();
  auto forward = cli({"merge", documents[0], documents[3]});
  auto backward = cli({"merge", documents[3], documents[0]});
  ASSERT_EQ(forward.exitCode, 0) << forward.standardError;
  ASSERT_EQ(backward.exitCode, 0) << backward.standardError;
  const std::vector<std::string> f = lines(forward.standardOutput);
  const std::vector<std::string> b = lines(backward.standardOutput);
  // A header and one line for each of the two patients.
  ASSERT_EQ(f.size(), 3u) << forward.standardOutput;
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(f[1].rfind("demo-run/Delta_S1_L001_R1_001.fastq.gz\t", 0), 0u) << f[1];
  EXPECT_EQ(f[2].rfind("demo-run/Alpha_S7_L001_R1_001.fastq.gz\t", 0), 0u) << f[2];
  // Swapping the arguments must swap the two patient lines and nothing else: the header stays
  // first and the lines keep their text.
  EXPECT_EQ((std::vector<std::string>{b[0], b[1], b[2]}), (std::vector<std::string>{f[0], f[2], f[1]}));

  // One document alone: its patient, selected.
  auto single = cli({"merge", "--save", (work / "one.tavlo").string(), documents[0]});
  ASSERT_EQ(single.exitCode, 0) << single.standardError;
  const SavedResults one = readSaved(work / "one.tavlo");
  EXPECT_EQ(one.records.size(), 1u);
  EXPECT_EQ(one.selectedRow, 0);
}

// The bad document stands between two good ones, so a merge that wrote while it read would leave
// traces of the first. Neither the target nor the summary on standard output may appear.
TEST_F(Merge, RefusesAnUnreadableDocumentBeforeWritingAnything) {
  const std::vector<std::string> documents = savePatientsOneByOne();
  writeFile(work / "notes.tavlo", "just some text\n");
  const std::string target = (work / "merged.tavlo").string();
  // Three kinds of failure: a file that is not a result document, a name that does not exist, and
  // a folder.
  for (const fs::path& bad : {work / "notes.tavlo", work / "missing.tavlo", fs::path(work.path())}) {
    SCOPED_TRACE(bad.string());
    auto refused = cli({"merge", "--save", target, "--summary", "-", documents[0], bad.string(), documents[1]});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.standardError.find("The file " + bad.string() + " is not a readable result document: "),
              std::string::npos)
        << refused.standardError;
    EXPECT_EQ(refused.standardOutput, "");
    EXPECT_FALSE(fs::exists(target));
  }
  // Without any document the command itself is incomplete, which is refused with the same exit
  // code.
  auto none = cli({"merge", "--save", target});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.standardError.find("missing DOC.tavlo"), std::string::npos);
}

// One output fails when written and one when opened, and both must be reported without keeping the
// third from being saved.
TEST_F(Merge, AnOutputThatCannotBeWrittenIsNamedWithItsReasonAndTheOthersAreWritten) {
  const std::vector<std::string> documents = savePatientsOneByOne();
  const fs::path missingFolder = work / "no-folder" / "s.txt";
  // On Linux /dev/full can be opened, but writing to it fails as on a full disk. The summary fails
  // sooner, since its folder does not exist.
  auto merged = cli({"merge", "--report", "/dev/full", "--summary", missingFolder.string(), "--save",
                     (work / "merged.tavlo").string(), documents[0], documents[1]});
  EXPECT_EQ(merged.exitCode, 1);
  // The whole text is compared, so both reasons must come in this order and nothing else may be
  // printed.
  EXPECT_EQ(merged.standardError, "Cannot write /dev/full: No space left on device.\nCannot write " +
                                      missingFolder.string() + ": No such file or directory.\n");
  EXPECT_EQ(readSaved(work / "merged.tavlo").records.size(), 2u);
  // A missing folder is reported and must not be created on the way.
  EXPECT_FALSE(fs::exists(work / "no-folder"));
}

namespace {

const fs::path kBundledCatalogue = fs::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt";

// `text` with its first `from` replaced by `to`; a test fault when it holds no `from`.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // Gives the text back unchanged after reporting the failure, so the caller goes on, but the test
  // can no longer pass.
  if (at == std::string::npos) {
    ADD_FAILURE() << "the catalogue holds no " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

// The bundled catalogue with the domains GeneB and GeneC, which follow each other, swapped.
std::string withGeneBAndGeneCSwapped(const std::string& catalogue) {
  // The space after the name ends it, so a domain whose name only begins with GeneB is not taken
  // for it.
  const std::size_t geneB = catalogue.find("*GeneB ");
  const std::size_t geneC = catalogue.find("*GeneC ");
  // The line break before the next domain's star, where GeneC's block ends. If GeneC is missing,
  // the search starts at npos and finds nothing, so the check below catches that too.
  const std::size_t after = catalogue.find("\n*", geneC);
  if (geneB == std::string::npos || geneC < geneB || after == std::string::npos) {
    ADD_FAILURE() << "the catalogue has no GeneB followed by GeneC and another domain";
    return catalogue;
  }
  // Joins the text before GeneB, GeneC's block with its line break, GeneB's block and the rest.
  // With GeneB at 10, GeneC at 30 and the break at 49, the pieces are 0-9, 30-49, 10-29 and 50
  // onwards, so no character is lost or repeated.
  return catalogue.substr(0, geneB) + catalogue.substr(geneC, after + 1 - geneC) +
         catalogue.substr(geneB, geneC - geneB) + catalogue.substr(after + 1);
}

}  // namespace

// Merges a document of the bundled catalogue with one made from a slightly changed copy, and
// expects the message to name both files and the first difference.
TEST_F(Merge, RefusesDocumentsOfDifferentCataloguesNamingBoth) {
  const std::string bundled = readFile(kBundledCatalogue);
  const std::string first = (work / "first.tavlo").string();
  ASSERT_EQ(cli({"analyze", "--save", first, (demo / kDemoRead1InSampleOrder[0]).string()}).exitCode, 0);
  // Each case changes one thing: a name, the order of domains, a single base of a sequence (C to
  // A), or the number of entries. Domains and entries are counted from 1 in the messages. The
  // extra entry is put right before GeneB and so becomes the fifth of GeneA.
  const struct {
    const char* what;
    std::string catalogue;
    std::string difference;  // "<1>" and "<2>" stand for the two documents
  } cases[] = {
      {"an entry renamed", replacedOnce(bundled, ">GeneA_mut2 ", ">GeneA_mutX "),
       "entry 3 of domain GeneA is GeneA_mut2 in <1>, GeneA_mutX in <2>"},
      {"two domains swapped", withGeneBAndGeneCSwapped(bundled), "domain 3 is GeneB in <1>, GeneC in <2>"},
      {"a sequence changed",
       replacedOnce(bundled, "GGCAGAGAATGATGTCCGAGCTCCTTCTGCCC", "GGCAGAGAATGATGTCCGAGCTCCTTATGCCC"),
       "entry GeneA_mut2 of domain GeneA has another sequence in <2>"},
      {"an entry added", replacedOnce(bundled, "*GeneB ", ">GeneA_extra A C R1R2 0.001 0.01 0.01 500\nACGTACGT\n*GeneB "),
       "domain GeneA has 4 entries in <1>, 5 in <2>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The catalogue and the second document are overwritten in each round, while the first
    // document is made once and serves all cases.
    writeFile(work / "other.txt", c.catalogue);
    const std::string second = (work / "second.tavlo").string();
    auto analysed = cli({"analyze", "--catalogue", (work / "other.txt").string(), "--save", second,
                         (demo / kDemoRead1InSampleOrder[1]).string()});
    ASSERT_EQ(analysed.exitCode, 0) << analysed.standardError;
    // Puts the real paths in for the placeholders, which cannot be written in the table because
    // the folder's name is known only at run time.
    std::string difference = std::regex_replace(c.difference, std::regex("<1>"), first);
    difference = std::regex_replace(difference, std::regex("<2>"), second);
    auto merged = cli({"merge", "--save", (work / "merged.tavlo").string(), "--report", "-", first, second});
    EXPECT_EQ(merged.exitCode, 2);
    // The later document is named first, as the one that does not fit the document before it.
    EXPECT_EQ(merged.standardError, "tavlo-cli merge: " + second + " was made with another catalogue than " + first +
                                        " (" + difference + "): only documents of the same catalogue can be merged.\n");
    EXPECT_EQ(merged.standardOutput, "");
    EXPECT_FALSE(fs::exists(work / "merged.tavlo"));
  }
}

// What counts is the file and not its name, so the same document must be recognised under other
// paths. Copies with equal content are different files and not meant here.
TEST_F(Merge, RefusesADocumentGivenTwice) {
  const std::string document = (work / "one.tavlo").string();
  ASSERT_EQ(cli({"analyze", "--save", document, (demo / kDemoRead1InSampleOrder[0]).string()}).exitCode, 0);
  // The folder has to exist for sub/../one.tavlo to be resolved.
  fs::create_directory(work / "sub");
  fs::create_symlink(document, work / "link.tavlo");
  // A hard link is a second name of equal rank, so resolving paths and links does not reveal it;
  // the files themselves must be compared.
  fs::create_hard_link(document, work / "hard.tavlo");
  const struct {
    const char* what;
    std::string again;
  } cases[] = {
      {"the same name", document},
      {"through another folder", (work / "sub" / ".." / "one.tavlo").string()},
      {"through a symbolic link", (work / "link.tavlo").string()},
      {"through a hard link", (work / "hard.tavlo").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto merged = cli({"merge", "--save", (work / "merged.tavlo").string(), document, c.again});
    EXPECT_EQ(merged.exitCode, 2);
    // The repeated document is named just as it was given, not by its resolved path.
    EXPECT_EQ(merged.standardError, "tavlo-cli merge: " + c.again + " is the same document as " + document +
                                        ": each document can be merged only once.\n");
    EXPECT_FALSE(fs::exists(work / "merged.tavlo"));
  }
}

// Merges one document with provenance and one without, then checks both the record of the merge
// and what it keeps about each source.
TEST_F(Merge, RecordsEachDocumentWithItsProvenanceOrItsDigestAndTheMergeItself) {
  const std::string analysed = (work / "analysed.tavlo").string();
  ASSERT_EQ(cli({"analyze", "--save", analysed, (demo / kDemoRead1InSampleOrder[0]).string()}).exitCode, 0);
  // A document saved without provenance, as an older version saved one.
  const fs::path bare = work / "bare.tavlo";
  {
    // Takes the records of the analysed document and writes them again with a null provenance, so
    // the two differ in what they record and not in their patients.
    const SavedResults other = readSaved(analysed);
    std::string message;
    auto prepared = tavlo::prepareResultDocument(other.records, 0, nullptr);
    ASSERT_TRUE(tavlo::writeResultDocument(prepared, bare, message)) << message;
  }
  const std::string merged = (work / "merged.tavlo").string();
  auto merging = cli({"merge", "--save", merged, analysed, bare.string()});
  ASSERT_EQ(merging.exitCode, 0) << merging.standardError;

  tavlo::ResultDocumentContents contents;
  std::string message;
  ASSERT_TRUE(tavlo::readResultDocument(merged, contents, message)) << message;
  const tavlo::platform::PlainValue* provenance = contents.provenance();
  // Fatal, as the pointer is used from here on.
  ASSERT_NE(provenance, nullptr) << "the merged document records no provenance";
  // Turns a missing key or a value that is not text into "(none)", so a comparison fails with a
  // readable message instead of following a null pointer.
  auto text = [](const tavlo::platform::PlainValue* value) {
    return value && value->text() ? *value->text() : std::string("(none)");
  };
  EXPECT_EQ(text(provenance->find("program")), "tavlo-cli");
  EXPECT_EQ(text(provenance->find("version")), TAVLO_VERSION);
  // Checks the form only, such as 2001-02-03T04:05:06Z, because the time itself differs with each
  // run.
  EXPECT_TRUE(std::regex_match(text(provenance->find("time")), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z")));
  std::vector<std::string> commandLine;
  // If the key is missing or holds no array, the list stays empty and the comparison below fails.
  if (const auto* words = provenance->find("commandLine"); words && words->array())
    for (const auto& word : *words->array()) commandLine.push_back(text(&word));
  // The first word is expected as the plain program name, the others exactly as they were passed,
  // with the documents in their order.
  EXPECT_EQ(commandLine, (std::vector<std::string>{"tavlo-cli", "merge", "--save", merged, analysed, bare.string()}));

  const tavlo::platform::PlainValue* documents = provenance->find("documents");
  ASSERT_TRUE(documents && documents->array());
  // Fatal, since the two elements are taken by index next.
  ASSERT_EQ(documents->array()->size(), 2u);
  const auto& first = (*documents->array())[0];
  const auto& second = (*documents->array())[1];
  EXPECT_EQ(text(first.find("path")), analysed);
  tavlo::ResultDocumentContents analysedContents;
  ASSERT_TRUE(tavlo::readResultDocument(analysed, analysedContents, message)) << message;
  ASSERT_NE(first.find("provenance"), nullptr);
  // The source's provenance must be carried over whole. Both sides are put through
  // describeProvenance, so they are compared in the same form.
  EXPECT_EQ(tavlo::describeProvenance(first.find("provenance")), tavlo::describeProvenance(analysedContents.provenance()));
  // A source is recorded with its provenance or with a digest of its file, not with both. The
  // second document shows the other case.
  EXPECT_EQ(first.find("sha256"), nullptr);
  EXPECT_EQ(text(second.find("path")), bare.string());
  EXPECT_EQ(second.find("provenance"), nullptr);
  EXPECT_EQ(text(second.find("sha256")), tavlo::platform::sha256HexOfFile(bare).value_or("unreadable"));
}
