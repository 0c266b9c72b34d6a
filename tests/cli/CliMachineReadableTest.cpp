/*
 * Checks the outputs of the command-line program that other programs read: recorded provenance,
 * JSON, the long table and the MultiQC forms. SetUpTestSuite runs one analysis for the whole
 * suite, and the tests read its files from a shared folder and compare them with what show and
 * merge make of the saved run.tavlo. Files that a test adds stay in that folder, so a test that
 * needs an extra document writes it itself instead of relying on another test having run. The JSON
 * and MultiQC results are judged by short Python scripts in child processes, and those tests skip
 * themselves where the needed tool is not installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/CatalogueReader.h"
#include "cli/CliSuiteRun.h"
#include "platform/Sha256.h"
#include "support/DamagedResultDocuments.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

// Three parent_path steps climb from the source file to tests/cli, to tests and to the root that
// holds docs and tests. Moving this test to another depth means changing the number of steps.
const fs::path kSourceDir = fs::path(__FILE__).parent_path().parent_path().parent_path();
const fs::path kSchema = kSourceDir / "docs" / "tavlo-run.schema.json";
const fs::path kLayoutScript = kSourceDir / "tests" / "support" / "check_result_document_layout.py";
// A final newline adds no empty last line: "a\nb\n" gives two lines, and empty text gives none.
// The row counts below rely on this.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Starts with one empty cell and opens another at each tab, so n tabs give n + 1 cells and empty
// cells at the end are kept: "a\t\t" gives three. A split by std::getline would lose the last
// empty cell and make the column count wrong.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result(1);
  for (char c : line) {
    if (c == '\t') {
      result.emplace_back();
    } else {
      result.back() += c;
    }
  }
  return result;
}

// The demonstration run with patient 10's read-2 file cut short, so that one patient fails; its
// results saved with the JSON, the long table and both MultiQC forms.
class MachineReadableOutputs : public CliSuiteRun<MachineReadableOutputs> {
 protected:
  // The folder must exist before path() is used. A fatal assertion inside the helper returns only
  // from the helper, hence the HasFatalFailure check before going on.
  static void SetUpTestSuite() {
    s_folder = new TempDir("tavlo-machine-readable");
    makeDemoRunWithAFailingPatient();
    if (HasFatalFailure()) return;
    const fs::path demo = path("demo");
    // Stored before the analysis so that the run finds it. The provenance test expects this value
    // back as a string with the source "file", while nD2Threshold, given by --set as int:12, must
    // come back as an integer with the source "run-scoped".
    ASSERT_EQ(cli({"defaults", "write", "nD1Threshold", "-string", "300"}).exitCode, 0);
    // The exit code is not asserted here, because 1 is the expected result of a run with a failing
    // patient; the first test checks it.
    s_analysis = new ProcessResult(
        cli({"analyze", "--all", "--save", path("run.tavlo"), "--json", path("run.json"), "--table", path("run.tsv"),
             "--multiqc", path("tavlo_mqc.json"), "--set", "nD2Threshold=int:12", demo.string()}));
  }
};

// Reads the provenance back as the text of show --info, then has the Python script check the
// layout of the saved file itself.
TEST_F(MachineReadableOutputs, TheDocumentRecordsTheRunAndItsFailedPatient) {
  EXPECT_EQ(s_analysis->exitCode, 1) << "patient 10 failed";
  const auto info = cli({"show", "--info", path("run.tavlo")});
  ASSERT_EQ(info.exitCode, 0) << info.standardError;
  const std::string catalogue = tavlo::defaultCataloguePath(TAVLO_TEST_BIN_DIR).string();
  const std::string read2 = path("demo/Charlie_S10_L001_R2_001.fastq");
  // Each expected text spans neighbouring lines where it can, so that key, kind, value and source
  // are proved to belong to the same setting and not just to occur somewhere in the output.
  for (const std::string& expected :
       {std::string("program: tavlo-cli\nversion: ") + TAVLO_VERSION + "\ncommandLine:\n  - tavlo-cli\n  - analyze\n",
        "  sha256: " + tavlo::platform::sha256HexOfFile(catalogue).value() + "\n",
        std::string("  thresholdLine: // Demonstration catalogue"),
        std::string("    key: nD1Threshold\n    kind: string\n    value: 300\n    source: file\n"),
        std::string("    key: nD2Threshold\n    kind: integer\n    value: 12\n    source: run-scoped\n"),
        // Never stored: what its reader uses then.
        std::string(
            "    key: leaveFileForFailedToBeAssignedReads\n    kind: boolean\n    value: false\n    source: default\n"),
        // Stored by this run, as its default.
        std::string("    key: copyNumberOfInternalControl\n    kind: string\n    value: 100000\n    source: default\n"),
        "    patientNo: 10\n    status: failed\n    files:\n      -\n        path: " +
            path("demo/Charlie_S10_L001_R1_001.fastq"),
        "        path: " + read2 + "\n        size: " + std::to_string(fs::file_size(read2)) + "\n",
        std::string("    messages:\n      - Two fastq files do not match at @"),
        "      - Error occurred for files " + path("demo/Charlie_S10_L001_R1_001.fastq")}) {
    EXPECT_NE(info.standardOutput.find(expected), std::string::npos) << expected << "\nin:\n" << info.standardOutput;
  }
  // The start time differs from run to run, so only the first two digits of the year are compared.
  EXPECT_NE(info.standardOutput.find("startTime: 20"), std::string::npos);
  // The first and the last occurrence being the same means there is just one. The loop above has
  // already shown that there is at least one, so two npos results cannot pass here.
  EXPECT_EQ(info.standardOutput.find("status: failed"), info.standardOutput.rfind("status: failed")) << "one failure";
  EXPECT_TRUE(info.standardError.empty()) << info.standardError;

  // Still a keyed archive of the layout's own classes, the two known keys as before.
  const auto layout = runProcess({kPython, kLayoutScript.string(), path("run.tavlo")});
  EXPECT_EQ(layout.exitCode, 0) << layout.standardOutput;
  // rfind with position 0 tests for a prefix. Four records are expected from five patients, since
  // the failed one has no results to store.
  EXPECT_EQ(layout.standardOutput.rfind("row=3 SummaryForEachPatient=4 ", 0), 0u) << layout.standardOutput;
  EXPECT_NE(layout.standardOutput.find(" provenance="), std::string::npos) << layout.standardOutput;
}

// A document that lacks provenance is no error: show --info says so in one line with exit code 0,
// and the summary still lists its patients.
TEST_F(MachineReadableOutputs, ADocumentWithoutProvenanceOpensAsBefore) {
  writeFile(path("older.tavlo"), tavlo::test::soundResultDocument());
  const auto info = cli({"show", "--info", path("older.tavlo")});
  EXPECT_EQ(info.exitCode, 0) << info.standardError;
  EXPECT_EQ(info.standardOutput, "no provenance recorded\n");
  const auto summary = cli({"show", path("older.tavlo")});
  EXPECT_EQ(summary.exitCode, 0) << summary.standardError;
  EXPECT_EQ(lines(summary.standardOutput).size(), 3u) << summary.standardOutput;  // the header and two patients
}

// Checks three documents in one script run: the analysis itself, one without provenance, and a
// merge of merges. The script prints a few values of each patient, so that the comparison covers
// content as well as the schema.
TEST_F(MachineReadableOutputs, TheJsonFollowsItsPublishedSchema) {
  if (!pythonHas("jsonschema")) GTEST_SKIP() << "python3-jsonschema is not installed; the schema check is skipped";
  writeFile(path("older.tavlo"), tavlo::test::soundResultDocument());
  ASSERT_EQ(cli({"show", "--json", path("older.json"), path("older.tavlo")}).exitCode, 0);
  const auto shown = cli({"show", "--json", "-", path("run.tavlo")});
  ASSERT_EQ(shown.exitCode, 0) << shown.standardError;
  EXPECT_EQ(shown.standardOutput, readFile(path("run.json"))) << "the saved provenance gives the same document";

  // Validates each document and prints what the checks below compare.
  const std::string script = R"(
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft7Validator.check_schema(schema)
for name in sys.argv[2:]:
    run = json.load(open(name))
    jsonschema.validate(run, schema)
    for p in run["patients"]:
        if p["status"] == "failed":
            print("failed", p["patientNo"], len(p["files"]), p["messages"][-1].split(" for files ")[0])
            continue
        entries = {e["name"]: e for d in p["domains"] for e in d["entries"]}
        print(p["patientNo"], p["sample"], p["totals"]["readPairs"], len(entries), p["files"][0]["size"] is not None,
              [(n, e["mutantCellRatioPercent"], e["informativeReads"]) for n, e in entries.items() if e["call"] == "Positive"
               and e["mutantCellRatioPercent"] is not None])
    print("provenance", run["provenance"] is not None)
)";
  // Merged: the second merge records a document with the provenance of the first merge and one
  // without any.
  fs::copy_file(path("older.tavlo"), path("older-copy.tavlo"));
  // Separate copies are needed because merge refuses a file that it is given twice, while files of
  // equal content are accepted.
  fs::copy_file(path("older.tavlo"), path("older-again.tavlo"));
  // Neither input has provenance, but merged.tavlo records that of the merge. The second merge
  // therefore gets one document with provenance and one without.
  ASSERT_EQ(cli({"merge", "--save", path("merged.tavlo"), path("older.tavlo"), path("older-copy.tavlo")}).exitCode, 0);
  const auto merged = cli({"merge", "--json", path("merged.json"), path("merged.tavlo"), path("older-again.tavlo")});
  ASSERT_EQ(merged.exitCode, 0) << merged.standardError;
  const auto checked =
      runProcess({kPython, "-c", script, kSchema.string(), path("run.json"), path("older.json"), path("merged.json")});
  ASSERT_EQ(checked.exitCode, 0) << checked.standardError;
  // The read pair count 9876543210 is beyond 32 bits, so a narrower integer on the way to the JSON
  // would show here. False means that the first file's size is null, and the None values are
  // informative reads that are null.
  const std::string olderPatients =
      "3 P3 9876543210 8 False [('BIM_wt', 0.5, None), ('KRAS_wt', 2.5, None), ('OAZ1_control', 4.5, None), "
      "('EML4-ALK_v3', 6.5, None)]\n"
      "4 P4 9876543211 8 False [('BIM_wt', 100.5, None), ('KRAS_wt', 102.5, None), ('OAZ1_control', 104.5, None), "
      "('EML4-ALK_v3', 106.5, None)]\n";
  // Documents print in the order of the arguments: run.json, older.json, merged.json. The merged
  // one repeats the two older patients three times, twice from the first merge and once from the
  // copy added by the second. The failed patient shows its number, its two files and its last
  // message, cut before " for files " because the paths that follow vary.
  EXPECT_EQ(checked.standardOutput,
            "1 Delta 11282 14 True [('GeneB_mutR', 18.2, 1650)]\n"
            "2 Bravo 7967 14 True [('GeneA_mut1', 18.2, 1650)]\n"
            "4 Echo 3170 14 True []\n"
            "7 Alpha 11204 14 True [('GeneA_del3', 12.5, 1920), ('GeneC_ins3', 22.2, 1800)]\n"
            "failed 10 2 Error occurred\n"
            "provenance True\n" +
                olderPatients + "provenance False\n" + olderPatients + olderPatients + olderPatients +
                "provenance True\n");
}

TEST_F(MachineReadableOutputs, TheLongTableHasRowsOfFixedKindsPerEntryDomainAndFailedPatient) {
  const std::vector<std::string> rows = lines(readFile(path("run.tsv")));
  // One header, 14 entry rows and 6 domain rows for each of the four analysed patients, and one
  // row for the failed one: 1 + 56 + 24 + 1 = 82.
  ASSERT_EQ(rows.size(), 1u + 4 * 14 + 4 * 6 + 1);
  EXPECT_EQ(rows[0],
            "sample\tpatient_no\tstatus\tlevel\tdomain\tdomain_type\tentry\tread_count\tcall\t"
            "mutant_cell_ratio_percent\tfalse_positive_rate\tinformative_reads\tdiagnosis\tcomment\tmessage\t"
            "sample_id\tsample_name\tsample_project\tdepth\tquality_failed_pairs\tread1_q30_percent\tread1_mean_length\t"
            "read2_q30_percent\tread2_mean_length");
  std::map<std::string, int> perSampleAndLevel;
  // The rows cut after their first fifteen columns, those of the first layout.
  std::vector<std::string> firstColumns;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> cells = fields(rows[i]);
    // Fatal, because the checks below index cells up to 23 directly.
    ASSERT_EQ(cells.size(), 24u) << rows[i];
    ++perSampleAndLevel[cells[0] + "/" + cells[1] + "/" + cells[2] + "/" + cells[3]];
    std::string first = cells[0];
    for (std::size_t column = 1; column < 15; ++column) first += "\t" + cells[column];
    firstColumns.push_back(first);
    if (cells[2] == "analysed") {
      EXPECT_FALSE(cells[20].empty() || cells[21].empty() || cells[22].empty() || cells[23].empty()) << rows[i];
      // Holds in both directions: an entry row must have a quality failure count, and a domain row
      // must leave it empty.
      EXPECT_EQ(cells[3] == "entry", !cells[19].empty()) << "quality failures on entry rows: " << rows[i];
    }
    // The numeric columns, from read_count (7) to read2_mean_length (23). Empty cells are allowed,
    // as not each kind of row fills them all.
    for (std::size_t column : {7u, 9u, 10u, 11u, 18u, 19u, 20u, 21u, 22u, 23u}) {
      if (cells[column].empty()) continue;
      std::size_t used = 0;
      // std::stod stops at the first character it cannot use, so "18.2%" would parse as 18.2.
      // Comparing the used length with the cell's length catches such a tail.
      std::stod(cells[column], &used);
      EXPECT_EQ(used, cells[column].size()) << "column " << column << " of " << rows[i];
    }
  }
  EXPECT_EQ(perSampleAndLevel, (std::map<std::string, int>{{"Alpha/7/analysed/domain", 6},
                                                           {"Alpha/7/analysed/entry", 14},
                                                           {"Bravo/2/analysed/domain", 6},
                                                           {"Bravo/2/analysed/entry", 14},
                                                           {"Charlie/10/failed/patient", 1},
                                                           {"Delta/1/analysed/domain", 6},
                                                           {"Delta/1/analysed/entry", 14},
                                                           {"Echo/4/analysed/domain", 6},
                                                           {"Echo/4/analysed/entry", 14}}));
  // Whole rows of fifteen columns are compared, so the empty cells count too. A call stands in the
  // entry row and the diagnosis in the domain row: GeneB_mutR has Positive in column 8 of the
  // first row and column 12 of the second.
  for (const std::string expected : {
           "Delta\t1\tanalysed\tentry\tGeneB\tSomaticDNA\tGeneB_mutR\t150\tPositive\t18.2\t\t1650\t\t\t",
           "Delta\t1\tanalysed\tdomain\tGeneB\tSomaticDNA\tGeneB_mutR\t150\t\t18.2\t\t1650\tPositive\t\t",
           "Delta\t1\tanalysed\tdomain\tFUSION\tfusion_RNA\t\t120\t\t\t\t\tNegative\t<3764 copies\t",
           "Echo\t4\tanalysed\tdomain\tGeneB\tSomaticDNA\t\t\t\t\t\t\tND *1\t\t",
           "Bravo\t2\tanalysed\tdomain\tFUSION\tfusion_RNA\t\t\t\t\t\t\tControl Not Working\t\t",
       }) {
    EXPECT_NE(std::find(firstColumns.begin(), firstColumns.end(), expected), firstColumns.end()) << expected;
  }
  // The failed patient's row comes last. Eleven tabs after "patient" leave columns 4 to 13 empty
  // and put the messages in column 14.
  EXPECT_EQ(rows.back().rfind("Charlie\t10\tfailed\tpatient\t\t\t\t\t\t\t\t\t\t\tTwo fastq files do not match at @", 0),
            0u)
      << rows.back();
  EXPECT_NE(rows.back().find(" Error occurred for files "), std::string::npos) << rows.back();
  // The table of a saved run is the table of the run.
  const auto shown = cli({"show", "--table", "-", path("run.tavlo")});
  EXPECT_EQ(shown.standardOutput, readFile(path("run.tsv")));
}

// Runs the real multiqc on each form in turn and expects the same data from both. The JSON form
// was written by the analysis, the TSV form is made from the saved run.
TEST_F(MachineReadableOutputs, MultiqcFindsTheTableInBothForms) {
  const ProcessResult found = runProcess({"/bin/sh", "-c", "command -v multiqc"});
  if (found.exitCode != 0) GTEST_SKIP() << "multiqc is not installed; the MultiQC check is skipped";
  const std::string multiqc = lines(found.standardOutput).front();
  // Has to come before the folder is created below, since it relies on tsv being absent.
  ASSERT_EQ(cli({"show", "--multiqc", path("tsv/tavlo_mqc.tsv"), path("run.tavlo")}).exitCode, 1)
      << "a missing folder is reported";
  fs::create_directories(path("tsv"));
  fs::create_directories(path("json"));
  // Each form gets a folder of its own, so that a MultiQC run sees one form and cannot pass thanks
  // to the other.
  fs::copy_file(path("tavlo_mqc.json"), path("json/tavlo_mqc.json"));
  ASSERT_EQ(cli({"show", "--multiqc", path("tsv/tavlo_mqc.tsv"), path("run.tavlo")}).exitCode, 0);
  for (const char* form : {"json", "tsv"}) {
    SCOPED_TRACE(form);
    const std::string out = path(std::string("multiqc-") + form);
    const auto report =
        runProcess({multiqc, "--no-ansi", "--quiet", "--force", "--outdir", out, "--data-format", "json", path(form)});
    ASSERT_EQ(report.exitCode, 0) << report.standardError;
    const std::string script = R"(
import json, sys
saved = json.load(open(sys.argv[1]))["report_saved_raw_data"]
for name, table in sorted(saved.items()):
    for sample, row in table.items():
        print(name.startswith("multiqc_tavlo"), sample, int(row["read_pairs"]), row["mapped_percent"],
              int(row["positive_findings"]), row["bim_type"], row["rna_degraded"])
)";
    const auto data = runProcess({kPython, "-c", script, out + "/multiqc_data/multiqc_data.json"});
    ASSERT_EQ(data.exitCode, 0) << data.standardError;
    // The header's titles, and a count shown without decimals.
    const std::string html = readFile(out + "/multiqc_report.html");
    for (const char* title :
         {">Read pairs<", ">Mapped<", ">Unassigned<", ">Positive findings<", ">BIM type<", ">RNA degraded<"})
      EXPECT_NE(html.find(title), std::string::npos) << title;
    // Delta's 11282 read pairs, with the thousands set apart as MultiQC writes them in its HTML.
    // The next check makes sure that the count was not shown as 282.0.
    EXPECT_NE(html.find("<span class=\"val\">11<span class=\"mqc_thousandSep\"></span>282</span>"), std::string::npos);
    EXPECT_EQ(html.find("282.0<"), std::string::npos);
    // Four rows and no more, so the failed patient 10 must not appear. Echo has one positive
    // finding here but an empty list in the schema test, whose script prints only positive entries
    // that have a mutant cell ratio.
    EXPECT_EQ(data.standardOutput,
              "True Delta_S1 11282 63.3 1 wt/wt no\n"
              "True Bravo_S2 7967 61.1 1 wt/mut yes\n"
              "True Echo_S4 3170 36.3 1 Not Determined no\n"
              "True Alpha_S7 11204 63.0 3 mut/mut no\n");
  }
}

// A name without the required ending is refused as a usage error, exit code 2, before a file is
// created. A missing folder, in the test above, gives 1.
TEST_F(MachineReadableOutputs, AMultiqcNameMustSayItIsOne) {
  const auto refused = cli({"show", "--multiqc", path("tavlo.json"), path("run.tavlo")});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.standardError.find("must end in _mqc.json or _mqc.tsv"), std::string::npos)
      << refused.standardError;
  EXPECT_FALSE(fs::exists(path("tavlo.json")));
}

}  // namespace
