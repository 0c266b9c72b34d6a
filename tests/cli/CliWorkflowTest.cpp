// The Snakemake workflow of workflow/Snakefile against the directory job it stands for.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliTestNames.h"
#include "document/DocumentFixture.h"
#include "document/ResultDocument.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesStore.h"
#include "scan/MainRoutine.h"
#include "support/ResultRecordsMatch.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

// Both paths come from macros set by the build, so the tests find the workflow and the catalogue
// whatever folder they are started from.
const fs::path kSnakefile = fs::path(TAVLO_WORKFLOW_DIR) / "Snakefile";
const fs::path kCatalogue = fs::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt";

// The snakemake program on the search path, or an empty path.
fs::path findSnakemake() {
  const char* path = std::getenv("PATH");
  // With no PATH set the stream is empty, the loop never runs and the empty path comes back, which
  // SetUp takes as a reason to skip.
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty entry in PATH, as in "/usr/bin::/bin", stands for the current folder, hence the
    // ".".
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / "snakemake";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Loads a saved document through TavloDocument and copies its list of records out. ADD_FAILURE is
// used because GoogleTest's ASSERT macros need a function returning void. An unreadable file
// therefore gives an empty list with the test already marked as failed, and the caller carries on.
std::vector<tavlo::SummaryForEachPatientPtr> recordsOf(const fs::path& path) {
  tavlo::platform::MainLoop loop;
  tavlo::platform::PreferencesStore preferences = tavlo::platform::PreferencesStore::standardUserDefaults();
  std::string message;
  auto document = tavlo::TavloDocument::create(loop, preferences, kCatalogue, message);
  tavlo::test::RecordingView view;
  if (!document || !document->readFromURL(path, tavlo::kResultDocumentTypeName, view)) {
    ADD_FAILURE() << path << " cannot be read " << message;
    return {};
  }
  return document->results().summaryForEachPatientMutAr;
}

// The paths of the documents a merged document's provenance says it was merged from, each
// marked where it lacks its own provenance.
std::vector<std::string> mergedDocumentsOf(const fs::path& path) {
  // The contents are read directly, without a TavloDocument, because the provenance is wanted here
  // and not the records.
  tavlo::ResultDocumentContents contents;
  std::string message;
  if (!tavlo::readResultDocument(path, contents, message)) {
    ADD_FAILURE() << message;
    return {};
  }
  // A missing provenance, a missing "documents" entry or one that is not an array all end in an
  // empty list, which the callers' comparison with the expected paths then reports.
  const tavlo::platform::PlainValue* documents = contents.provenance() ? contents.provenance()->find("documents") : nullptr;
  std::vector<std::string> paths;
  if (documents && documents->array()) {
    for (const auto& document : *documents->array()) {
      // A missing or non-text path still adds an entry, so the list keeps its length and order. A
      // document without provenance shows up as, say, "S4.tavlo (no provenance)" and cannot equal
      // the plain path expected.
      const auto* merged = document.find("path");
      // Each carries its own provenance, as the patient's analyze recorded it.
      paths.push_back((merged && merged->text() ? *merged->text() : "(no path)") +
                      (document.find("provenance") ? "" : " (no provenance)"));
    }
  }
  return paths;
}

// Directory iteration has no fixed order, so the names are sorted. The order is by character, not
// by number: S1.tavlo, S10.tavlo, S2.tavlo, because '.' sorts before '0' and '1' before '2'. A
// folder that does not exist makes the iterator throw.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the same demonstration data in two ways: runWorkflow through Snakemake, and analyzeAll
// through one tavlo-cli command whose files are the expected result. GoogleTest builds a new
// fixture for each test, so a test may damage or replace its inputs without affecting the next.
class Workflow : public ::testing::Test {
 protected:
  void SetUp() override {
    snakemake = findSnakemake();
    // The skip comes before the run is generated and also keeps the test body from running, so the
    // tests can take `snakemake` to be a usable path.
    if (snakemake.empty()) GTEST_SKIP() << "snakemake is not installed: the workflow is not tried";
    ASSERT_EQ(runProcess({kGenerator, "--out", demo.string()}).exitCode, 0);
  }
  // Both sides get the same fresh configuration folder, so the settings of whoever runs the tests
  // cannot change one result or the other.
  std::vector<std::string> environment() const { return {"XDG_CONFIG_HOME=" + config.path().string()}; }
  // Runs the workflow on the demonstration run with four cores; `extraConfig` is YAML (a
  // work_dir in it stands in front of the scratch folder), `extraArgs` go to snakemake.
  ProcessResult runWorkflow(const fs::path& out, const std::string& extraConfig = "",
                            const std::vector<std::string>& extraArgs = {},
                            const std::vector<std::string>& extraEnvironment = {}) {
    // The configuration lies beside the output folder, as in out.yaml next to out. The output
    // folder itself is left for the workflow to make, which lets a test check that a refused run
    // made none.
    const fs::path configFile = out.string() + ".yaml";
    // Each line ends with a newline, so `extraConfig` starts in the first column and must be whole
    // top-level YAML entries.
    writeFile(configFile, "run_dir: \"" + demo.string() + "\"\nout_dir: \"" + out.string() + "\"\ntavlo_cli: \"" +
                              kCli + "\"\nwork_dir: \"" + (work / "scratch").string() + "\"\n" + extraConfig);
    // Snakemake keeps its own state under --directory, so a second run in the same test sees what
    // the first one recorded. --configfile accepts several values, so `extraArgs` must start with
    // an option or its first word would be read as another configuration file.
    std::vector<std::string> args = {snakemake.string(), "--snakefile", kSnakefile.string(), "--directory",
                                     work.path().string(), "--cores", "4", "--configfile", configFile.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<std::string> env = environment();
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    return runProcess(args, env);
  }
  // Writes <tag>.tavlo, <tag>-report.txt and <tag>-summary.txt into the work folder. Runs in one
  // test need different tags if their files are to be kept apart.
  ProcessResult analyzeAll(const std::string& tag, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {kCli, "analyze", "--all", "--save", (work / (tag + ".tavlo")).string(),
                                     "--report", (work / (tag + "-report.txt")).string(), "--summary",
                                     (work / (tag + "-summary.txt")).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // The run directory is the positional argument and goes last, after the caller's options.
    args.push_back(demo.string());
    return runProcess(args, environment());
  }

  fs::path snakemake;
  TempDir config{"tavlo-cli-config"};
  TempDir work{"tavlo-workflow"};
  // Members are initialised in the order they are declared, so this must stay below `work`.
  fs::path demo = work / "demo-run";
};

}  // namespace

TEST_F(Workflow, GivesTheDirectoryJobsReportSummaryAndRecords) {
  struct Case {
    const char* what;
    std::string config;                    // added to the workflow's configuration
    std::vector<std::string> analyzeArgs;  // the same for analyze --all
  };
  // The second case gives the same two settings in both notations: the YAML entry nD1Threshold:
  // "int:300" and the option --set nD1Threshold=int:300.
  const std::vector<Case> cases = {
      {"defaults", "", {}},
      {"run-scoped settings", "set:\n  nD1Threshold: \"int:300\"\n  calculateFalsePositiveRate: \"bool:true\"\n",
       {"--set", "nD1Threshold=int:300", "--set", "calculateFalsePositiveRate=bool:true"}},
  };
  // Listed before anything has run, so that a file left behind in the run directory by either side
  // shows up as a difference.
  const std::vector<std::string> inputs = namesIn(demo);
  std::string defaultsReport;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tag also names the output folder. The comparison after the loop reads "out-settings", so
    // the two must change together.
    const std::string tag = c.config.empty() ? "plain" : "settings";
    auto expected = analyzeAll(tag, c.analyzeArgs);
    ASSERT_EQ(expected.exitCode, 0) << expected.standardError;
    const fs::path out = work / ("out-" + tag);
    auto workflow = runWorkflow(out, c.config);
    ASSERT_EQ(workflow.exitCode, 0) << workflow.standardError;

    EXPECT_EQ(readFile(out / "report.txt"), readFile(work / (tag + "-report.txt")));
    EXPECT_EQ(readFile(out / "summary.txt"), readFile(work / (tag + "-summary.txt")));
    const auto records = recordsOf(work / (tag + ".tavlo"));
    // Two unreadable or empty documents would compare as equal, so the number of patients is fixed
    // first.
    ASSERT_EQ(records.size(), 5u);
    tavlo::test::expectSameRecords(records, recordsOf(out / "results.tavlo"));
    // The documents themselves differ in their provenance (command line, times), not in a record:
    // the merged one names every patient's document it was merged from.
    EXPECT_EQ(mergedDocumentsOf(out / "results.tavlo"),
              (std::vector<std::string>{(out / "patients" / "S1.tavlo").string(), (out / "patients" / "S2.tavlo").string(),
                                        (out / "patients" / "S4.tavlo").string(), (out / "patients" / "S7.tavlo").string(),
                                        (out / "patients" / "S10.tavlo").string()}));
    EXPECT_EQ(namesIn(out / "patients"),
              (std::vector<std::string>{"S1.tavlo", "S10.tavlo", "S2.tavlo", "S4.tavlo", "S7.tavlo"}));
    // The working copies were made in the scratch folder, and are gone; the run is as it was.
    EXPECT_EQ(namesIn(demo), inputs);
    EXPECT_TRUE(namesIn(work / "scratch").empty());
    if (c.config.empty()) defaultsReport = readFile(out / "report.txt");
  }
  // The settings reached the jobs: they change the calls.
  EXPECT_NE(readFile(work / "out-settings" / "report.txt"), defaultsReport);
}

TEST_F(Workflow, RefusesARunDirectoryTheDirectoryJobRefuses) {
  // Read 1 of sample S2 stays behind without its partner. The 2 in S2 is the patient number the
  // message gives.
  fs::remove(demo / "Bravo_S2_L001_R2_001.fastq.gz");
  auto workflow = runWorkflow(work / "out");
  EXPECT_NE(workflow.exitCode, 0);
  EXPECT_NE(workflow.standardError.find("Patient 2 has unpaired fastq file: Bravo_S2_L001_R1_001.fastq.gz has no read-2 file."), std::string::npos)
      << workflow.standardError;
  // The refusal has to come before anything is written, not after some patients have been
  // analysed.
  EXPECT_FALSE(fs::exists(work / "out"));
}

namespace {

// A panel: the bundled catalogue with one more GeneB entry when `withExtraEntry`.
std::string panelText(bool withExtraEntry) {
  std::string text = readFile(kCatalogue);
  if (!withExtraEntry) return text;
  const std::size_t entry = text.find(">GeneB_mutR");
  // An entry is a header line followed by a sequence line. The inner search finds the end of the
  // header and the outer one the end of the sequence. With newlines at 160 and 214 the new entry
  // goes in at 215, between two whole entries.
  const std::size_t afterSequence = text.find('\n', text.find('\n', entry) + 1) + 1;
  text.insert(afterSequence,
              ">GeneB_extra GCGAAGCGGA TGCGTAGTCC R1R2 0.001 0.01 0.01 500\n"
              "GGCACAGCCTACTTCGCGAAGCGGAGGGTGCGTAGTCCCCCGGTCATTCGTTA\n");
  return text;
}

// Makes `path` newer than anything the workflow made, whatever the file system's clock grain.
void markChanged(const fs::path& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::hours(1));
}

}  // namespace

TEST_F(Workflow, AnalysesAgainWhatChangedAndGivesTheDirectoryJobsResultsAgain) {
  struct Case {
    const char* what;
    std::function<void()> change;  // of the run's inputs, after a first workflow run
    const char* expectedInReport;  // a line only the changed inputs give
  };
  const fs::path panel = work / "panel.txt";
  const std::vector<Case> cases = {
      {"the reads of patient 1 replaced",
       [&] {
         // Both reads are replaced, so the pair still belongs together. The names stay those of
         // patient 1 while the content is patient 2's, so the change can be seen in the read count
         // but not in the file names.
         for (const char* read : {"R1", "R2"}) {
           const fs::path target = demo / ("Delta_S1_L001_" + std::string(read) + "_001.fastq.gz");
           fs::copy_file(demo / ("Bravo_S2_L001_" + std::string(read) + "_001.fastq.gz"), target,
                         fs::copy_options::overwrite_existing);
           markChanged(target);
         }
       },
       "Delta_S1_L001_R1_001.fastq.gz\nDelta_S1_L001_R2_001.fastq.gz\nTotalNumberOfReads\t7967\n"},
      {"an entry added to the panel",
       [&] {
         writeFile(panel, panelText(true));
         markChanged(panel);
       },
       "GeneB_extra\t0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The run, the panel and the output folder are all reset for each case, so the replaced reads
    // of the first case do not carry over into the second.
    ASSERT_EQ(runProcess({kGenerator, "--out", demo.string()}).exitCode, 0);
    writeFile(panel, panelText(false));
    const fs::path out = work / "out";
    fs::remove_all(out);
    const std::string config = "catalogue: \"" + panel.string() + "\"\n";
    auto first = runWorkflow(out, config);
    ASSERT_EQ(first.exitCode, 0) << first.standardError;
    c.change();
    // The same output folder is used again with the first run's results still in it. An input
    // whose change went unnoticed would leave the old report there.
    auto again = runWorkflow(out, config);
    ASSERT_EQ(again.exitCode, 0) << again.standardError;

    auto expected = analyzeAll("changed", {"--catalogue", panel.string()});
    ASSERT_EQ(expected.exitCode, 0) << expected.standardError;
    // Shows that the change reaches the expected report at all. Without it, the comparisons below
    // could pass with a change that had no effect.
    EXPECT_NE(readFile(work / "changed-report.txt").find(c.expectedInReport), std::string::npos);
    EXPECT_EQ(readFile(out / "report.txt"), readFile(work / "changed-report.txt"));
    EXPECT_EQ(readFile(out / "summary.txt"), readFile(work / "changed-summary.txt"));
  }
}

TEST_F(Workflow, KeepingGoingMergesThePatientsAnalysedAsAnIncompleteRunAndNamesTheFailedOne) {
  // Patient 4's read 1 ends inside its gzip data.
  const fs::path broken = demo / "Echo_S4_L001_R1_001.fastq.gz";
  // The first 300 bytes keep the gzip header, so the file opens as gzip and fails while it is
  // being read.
  writeFile(broken, readFile(broken).substr(0, 300));
  auto expected = analyzeAll("incomplete");
  // The directory job exits with 1 here but still writes its files for the other patients, and
  // those are what the workflow is compared with.
  ASSERT_EQ(expected.exitCode, 1) << expected.standardError;
  const fs::path out = work / "out";
  auto workflow = runWorkflow(out, "", {"--keep-going"});
  EXPECT_NE(workflow.exitCode, 0);

  EXPECT_NE(workflow.standardError.find("Patients not analysed: S4 (log: " + out.string() + "/logs/S4.log)"),
            std::string::npos)
      << workflow.standardError;
  // A run with a patient missing must not leave a file under the name of a complete result.
  EXPECT_FALSE(fs::exists(out / "results.tavlo"));
  EXPECT_EQ(readFile(out / "report.incomplete.txt"), readFile(work / "incomplete-report.txt"));
  EXPECT_EQ(readFile(out / "summary.incomplete.txt"), readFile(work / "incomplete-summary.txt"));
  tavlo::test::expectSameRecords(recordsOf(work / "incomplete.tavlo"), recordsOf(out / "results.incomplete.tavlo"));
  EXPECT_EQ(mergedDocumentsOf(out / "results.incomplete.tavlo"),
            (std::vector<std::string>{(out / "patients" / "S1.tavlo").string(), (out / "patients" / "S2.tavlo").string(),
                                      (out / "patients" / "S7.tavlo").string(), (out / "patients" / "S10.tavlo").string()}));

  // The failed command as Snakemake prints it runs again as it is, and fails as the patient did.
  const std::string shellMark = "    shell:\n        ";
  const std::size_t shell = workflow.standardError.find(shellMark);
  // Checked before the addition below, since npos plus the length of the mark would wrap round to
  // a small, valid-looking position.
  ASSERT_NE(shell, std::string::npos) << workflow.standardError;
  const std::size_t start = shell + shellMark.size();
  // Takes the single line after the mark. If no newline followed, the count would still be large
  // enough to take the rest of the text.
  const std::string command = workflow.standardError.substr(start, workflow.standardError.find('\n', start) - start);
  // The space after the 4 keeps a sample such as 40 from matching.
  EXPECT_NE(command.find("--sample 4 "), std::string::npos) << command;
  // The shell first goes to the folder Snakemake was given as --directory, so relative paths in
  // the command mean the same as they did there.
  EXPECT_EQ(runProcess({"/bin/sh", "-c", "cd " + work.path().string() + " && " + command}, environment()).exitCode, 1)
      << command;
}

TEST_F(Workflow, NamesEachPatientsJobByItsSampleAndTheSampleSheetsName) {
  struct Case {
    const char* what;
    std::string sheet;  // empty: none given
    std::vector<std::string> jobs;
  };
  // Distinct samples are numbered in sheet order, and that number is matched with the S number. In
  // the older sheet the fourth row, "Echo One", names S4, its space turned into an underscore. In
  // the newer one LAB-0101 stands on two lanes but counts once; counted twice, it would push
  // LAB-0102 from S2 to S3. S7 and S10 have no row and keep their plain names.
  const std::vector<Case> cases = {
      {"no sample sheet", "", {"S1", "S2", "S4", "S7", "S10"}},
      {"older layout: Sample_Name",
       "[Header]\nIEMFileVersion,4\n\n[Data]\nSample_ID,Sample_Name,index,Sample_Project\n"
       "LAB-0001,Delta,TAAGGCGA,PanelA\nLAB-0002,Bravo,CGTACTAG,PanelA\nLAB-0003,,AGGCAGAA,PanelA\n"
       "LAB-0004,Echo One,TCCTGAGC,PanelA\n",
       {"S1-Delta", "S2-Bravo", "S4-Echo_One", "S7", "S10"}},
      {"newer layout: Sample_ID, a sample on two lanes, CRLF and a byte order mark",
       "\xEF\xBB\xBF[Header]\r\nFileFormatVersion,2\r\n\r\n[BCLConvert_Data]\r\nLane,Sample_ID,Index\r\n"
       "1,LAB-0101,TAAGGCGA\r\n2,LAB-0101,TAAGGCGA\r\n1,LAB-0102,CGTACTAG\r\n1,LAB-0103,AGGCAGAA\r\n"
       "1,LAB-0104,TCCTGAGC\r\n\r\n[Cloud_Data]\r\nSample_ID,ProjectName\r\nLAB-0105,PanelB\r\n",
       {"S1-LAB-0101", "S2-LAB-0102", "S4-LAB-0104", "S7", "S10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string config;
    if (!c.sheet.empty()) {
      writeFile(work / "SampleSheet.csv", c.sheet);
      config = "sample_sheet: \"" + (work / "SampleSheet.csv").string() + "\"\n";
    }
    // A dry run prints the jobs without running them, so the cases can share one output folder.
    auto dryRun = runWorkflow(work / "out", config, {"--dry-run"});
    ASSERT_EQ(dryRun.exitCode, 0) << dryRun.standardError;
    const std::string said = dryRun.standardOutput + dryRun.standardError;
    for (const std::string& job : c.jobs) {
      // The colon after the name makes the match exact: "S1" is found neither in "S10" nor in
      // "S1-Delta".
      EXPECT_NE(said.find(": Patient " + job + ": "), std::string::npos)
          << job << "\n" << said;
    }
  }
}

TEST_F(Workflow, ExpandsTheWorkingFoldersVariablesWhereTheJobRuns) {
  struct Case {
    const char* workDir;
    std::string environment;
    fs::path expected;  // where the jobs' working folders are made
  };
  // The space in the folder's name makes the run fail or use another folder if the expanded path
  // is not quoted.
  const fs::path scratch = work / "node scratch";
  // The TMPDIR folder is made in advance; the folders below `scratch` are left for the run to
  // make.
  fs::create_directories(work / "tmp");
  const std::vector<Case> cases = {
      {"$TAVLO_SCRATCH/jobs", "TAVLO_SCRATCH=" + scratch.string(), scratch / "jobs"},
      {"${TAVLO_SCRATCH}/braced", "TAVLO_SCRATCH=" + scratch.string(), scratch / "braced"},
      {"${TMPDIR:-/tmp}", "TMPDIR=" + (work / "tmp").string(), work / "tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workDir);
    // With the results of the previous case still there, Snakemake could find nothing left to do
    // and no working folder would be made.
    fs::remove_all(work / "out");
    // Kept, so that they show where they were made.
    auto workflow = runWorkflow(work / "out",
                                std::string("work_dir: \"") + c.workDir + "\"\nset:\n  leaveIntermediateFiles: \"bool:true\"\n",
                                {}, {c.environment});
    ASSERT_EQ(workflow.exitCode, 0) << workflow.standardError;
    ASSERT_TRUE(fs::is_directory(c.expected));
    const auto made = namesIn(c.expected);
    // One folder for each of the five patients. Other programs may use TMPDIR too, so the names
    // are counted by their "tavlo-" prefix. Each case has its own folder, so the counts do not add
    // up.
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const std::string& name) { return name.rfind("tavlo-", 0) == 0; }), 5)
        << c.expected;
  }
  // A variable left unexpanded would be taken as a relative path and give a folder with a '$' in
  // its name here, in the folder the workflow runs in.
  for (const std::string& name : namesIn(work.path())) EXPECT_EQ(name.find('$'), std::string::npos) << name;
}
