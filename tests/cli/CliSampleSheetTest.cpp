// The run's sample sheet names the patients in the outputs for programs; what disagrees with the
// files is a note, never a failure.

#include <gtest/gtest.h>

#include <string>

#include "cli/CliTestNames.h"

namespace {

// Each test gets its own temporary folder and freshly generated reads, so a sheet written by one
// test is not seen by another.
class CliSampleSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs on a
    // half-made folder.
    ASSERT_EQ(runProcess({kGenerator, "--out", run.string()}).exitCode, 0);
  }
  // The extra options go in before the run folder, which stays the last argument. --quiet leaves
  // the notes on the sample sheet in the error output, so tests can compare that text whole. The
  // configuration folder lies in the test's own folder, which keeps the user's settings out.
  ProcessResult analyze(std::vector<std::string> extra) {
    std::vector<std::string> args = {kCli, "analyze", "--all", "--json", (folder / "run.json").string(), "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(run.string());
    return runProcess(args, {"XDG_CONFIG_HOME=" + (folder / "config").string()});
  }
  std::string json() { return readFile(folder / "run.json"); }

  // Must stay declared before run, which is built from it: members are initialised in the order of
  // their declaration.
  TempDir folder{"tavlo-sample-sheet"};
  fs::path run = folder / "Data" / "Intensities" / "BaseCalls";
};

// Samples 1, 2, 4, 7 and 10 have files: Delta, Bravo, Echo, Alpha and Charlie.
const std::string kSheet =
    "[Header]\nExperiment Name,Run 7\n\n[Data]\nSample_ID,Sample_Name,Sample_Project\n"
    "D-01,Delta,Onc\nB-02,Bravo,Onc\nC-03,Gamma,Onc\nE-04,Echo,Onc\nF-05,,\nG-06,,\nA-07,Alfa,Onc\n";

TEST_F(CliSampleSheet, NamesEachPatientByItsRowAndNotesWhatDisagrees) {
  // Three folders above the reads, where the converter writes it.
  writeFile(folder / "SampleSheet.csv", kSheet);
  const ProcessResult result = analyze({});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  const std::string sheet = (folder / "SampleSheet.csv").string();
  // A row's place under [Data] is its sample number, so C-03 is sample 3. Rows 1, 2 and 4 agree
  // with their files and give no note. Row 5 has an empty name and is still reported, by its ID.
  const std::vector<std::string> notes = {
      "Patient 7's files are named Alpha, but the sample sheet " + sheet + " has Alfa, ID A-07 for sample 7.",
      "The sample sheet " + sheet + " has no row for patient 10 (Charlie_S10_L001_R1_001.fastq).",
      "The sample sheet " + sheet + " names sample 3 (ID C-03), but no pair of files in the run folder has its number.",
      "The sample sheet " + sheet + " names sample 5 (ID F-05), but no pair of files in the run folder has its number.",
      "The sample sheet " + sheet + " names sample 6 (ID G-06), but no pair of files in the run folder has its number.",
  };
  std::string expectedError;
  for (const std::string& note : notes) expectedError += note + "\n";
  // Comparing the whole text fixes the order of the notes and rules out further messages.
  EXPECT_EQ(result.standardError, expectedError);
  // This local text hides the fixture's path of the same name for the rest of the test.
  const std::string run = json();
  EXPECT_NE(run.find("\"sample\": \"Delta\",\n      \"sampleSheet\": {\n        \"id\": \"D-01\",\n        \"name\": "
                     "\"Delta\",\n        \"project\": \"Onc\"\n      },"),
            std::string::npos)
      << run;
  // A patient without a row keeps the key with null, so readers of the JSON always find it.
  EXPECT_NE(run.find("\"sample\": \"Charlie\",\n      \"sampleSheet\": null,"), std::string::npos);
  EXPECT_NE(run.find("\"notes\": [\n      \"" + notes[0] + "\","), std::string::npos) << "the provenance keeps them";
}

TEST_F(CliSampleSheet, ASheetThatCannotBeUsedIsNotedAndTheRunGoesOn) {
  writeFile(run / "SampleSheet.csv", "[Data]\nLane,Name\n1,A\n");
  const ProcessResult result = analyze({});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "The sample sheet " + (run / "SampleSheet.csv").string() +
                                      " cannot be used (line 2: the [Data] section has no Sample_ID column); the "
                                      "patients are named by their files only.\n");
  EXPECT_EQ(json().find("\"sampleSheet\": {"), std::string::npos);
}

TEST_F(CliSampleSheet, ASheetNamedOnTheCommandLineMustBeAFile) {
  // Sample_ID alone is enough: the one row belongs to sample 1, and its ID is looked for under
  // "id" because the files give the name Delta as well.
  writeFile(folder / "elsewhere.csv", "[BCLConvert_Data]\nSample_ID\nDelta\n");
  const ProcessResult named = analyze({"--sample-sheet", (folder / "elsewhere.csv").string()});
  EXPECT_EQ(named.exitCode, 0) << named.standardError;
  EXPECT_NE(json().find("\"id\": \"Delta\""), std::string::npos);

  // A sheet asked for by name but absent stops the run with status 2, whereas an unusable sheet
  // found in the run folder only gives a note.
  const ProcessResult missing = analyze({"--sample-sheet", (folder / "missing.csv").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.standardError.find("the sample sheet " + (folder / "missing.csv").string() + " is not a file."),
            std::string::npos)
      << missing.standardError;
}

}  // namespace
