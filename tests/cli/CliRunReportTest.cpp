/*
 * Analyses one prepared run folder a single time for the whole suite and checks the HTML report
 * that comes out of it. The suite's setup leaves the saved document, the JSON and the HTML in a
 * shared folder, and the tests read these, so each test writes its own results under other names
 * there. The report's figures are checked by a Python script that reads HTML and JSON side by
 * side, its layout on paper by printing it with Chromium. Tests that need such outside tools skip
 * themselves where the tools are absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliSuiteRun.h"

namespace {

const fs::path kChromium = "/usr/bin/chromium";
const fs::path kPdfInfo = "/usr/bin/pdfinfo";

// Parses the report strictly (any parse error fails it) and compares every patient's figures in
// it with the JSON of the same run: the overview's read pairs and mapped share, the failed
// patients' messages, and each page's entries. Prints what it checked, or the differences.
constexpr std::string_view kCompareWithJson = R"(
import json, sys, html5lib
tree = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(open(sys.argv[1], "rb"))
run = json.load(open(sys.argv[2]), parse_float=str)
def text(element): return "".join(element.itertext())
def classes(element): return (element.get("class") or "").split()
def cells(row): return [text(cell) for cell in row.findall("td")]
def name(patient): return (patient.get("sampleSheet") or {}).get("name") or patient["sample"]
def quality(side):
    q30, length = side["q30Percent"], side["meanLength"]
    return [str(side["reads"]), str(side["bases"]), str(side["q30Bases"]), q30 + "%" if q30 else "no bases",
            length or "no reads"]
problems = []
def expect(what, shown, expected):
    if shown != expected: problems.append(f"{what}: the report says {shown!r}, the JSON {expected!r}")
rows = [row for row in tree.iter("tr") if {"patient", "failed"} & set(classes(row))]
pages = [section for section in tree.iter("section") if "patient" in classes(section)]
analysed = [p for p in run["patients"] if p["status"] == "analysed"]
expect("overview rows", len(rows), len(run["patients"]))
expect("patient pages", len(pages), len(analysed))
for row, patient in zip(rows, run["patients"]):
    shown = cells(row)
    expect("patient number", shown[2], patient["patientNo"])
    expect("status", shown[3], patient["status"])
    if patient["status"] == "failed":
        expect("messages", [text(item) for item in row.iter("li")], patient["messages"])
        continue
    totals = patient["totals"]
    expect("sample", shown[0], name(patient))
    expect("sample ID", shown[1], (patient.get("sampleSheet") or {}).get("id", ""))
    expect("read pairs", shown[4], str(totals["readPairs"]))
    expect("mapped", shown[5], "%.1f%%" % (100.0 * totals["readsMapped"] / totals["readPairs"]))
for page, patient in zip(pages, analysed):
    expect("page", text(page.find(".//h2")), "Patient %s: %s" % (patient["patientNo"], name(patient)))
    sides = [cells(row) for row in page.iter("tr") if row.find("th") is not None and row.find("td") is not None]
    figures = patient.get("quality")
    expect("quality of patient " + patient["patientNo"], sides,
           [["unknown"] * 5 if figures is None else quality(figures[side]) for side in ("read1", "read2")])
    entries = [cells(row) for row in page.iter("tr") if "entry" in classes(row)]
    known = [e for d in patient["domains"] for e in d["entries"]]
    expect("entries of patient " + patient["patientNo"], len(entries), len(known))
    for shown, entry in zip(entries, known):
        ratio = entry["mutantCellRatioPercent"]
        informative = entry["informativeReads"]
        expect(entry["name"], shown, [entry["name"], str(entry["readCount"]),
               "unknown" if entry.get("qualityFailedPairs") is None else str(entry["qualityFailedPairs"]),
               entry["call"] or "", ratio + "%" if ratio else "", entry["falsePositiveRate"] or "",
               "" if informative is None else str(informative)])
print("\n".join(problems) or "checked %d analysed, %d failed" % (len(analysed), len(run["patients"]) - len(analysed)))
)";

// The demonstration run with patient 10's read-2 file cut short, so that one patient fails, and
// a sample sheet that names sample 7 otherwise than its files and has rows without a pair; its
// results saved with the JSON and the HTML report, the false-positive rate switched on.
class RunReport : public CliSuiteRun<RunReport> {
 protected:
  // GoogleTest calls this once before the suite's first test, so the tests share one analysis and
  // must leave its files unchanged.
  static void SetUpTestSuite() {
    s_folder = new TempDir("tavlo-run-report");
    makeDemoRunWithAFailingPatient();
    // A fatal assertion inside the helper ends only the helper, so the setup has to stop here
    // itself or it would go on without a complete run folder.
    if (HasFatalFailure()) return;
    const fs::path demo = path("demo");
    std::string sheet = "[Header]\nIEMFileVersion,4\n\n[Data]\nSample_ID,Sample_Name,Sample_Project\n";
    for (int sample = 1; sample <= 10; ++sample) {
      const std::string number = std::to_string(sample);
      // Row 1 becomes "ID-1,Delta,Study A", row 3 "ID-3,S3,Study A" and row 7 "ID-7,Alfa,Study A".
      // All ten numbers get a row although only five patients have files, which gives the notes
      // about rows without a pair.
      sheet += "ID-" + number + "," + (sample == 7 ? "Alfa" : sample == 1 ? "Delta" : "S" + number) + ",Study A\n";
    }
    writeFile(demo / "SampleSheet.csv", sheet);
    // The status is not checked here, since the failing patient makes it non-zero; the tests look
    // at it. The sheet is not named in the arguments: it is found because it lies in the run
    // folder.
    s_analysis = new ProcessResult(
        cli({"analyze", "--all", "--quiet", "--set", "calculateFalsePositiveRate=true", "--save", path("run.tavlo"),
             "--json", path("run.json"), "--html", path("run.html"), demo.string()}));
  }
};

// The search is for plain text anywhere in the report, so even a namespace attribute on an inline
// svg element would fail it, as its value begins with "http:".
TEST_F(RunReport, IsOneFileThatNamesNothingOutsideItself) {
  // One failed patient sets the status to 1, yet the report is still written with the others'
  // results.
  EXPECT_EQ(s_analysis->exitCode, 1) << "patient 10 failed: " << s_analysis->standardError;
  const std::string html = readFile(path("run.html"));
  ASSERT_FALSE(html.empty());
  for (const char* reference : {"http:", "https:", "src=", "@import", "url(", "<script", "<link", "<iframe"})
    EXPECT_EQ(html.find(reference), std::string::npos) << reference;
  EXPECT_NE(html.find("<svg "), std::string::npos) << "its plots are inline";
  // The sample sheet's notes, those of the rows without a pair among them.
  EXPECT_NE(html.find("<h3>Notes</h3>"), std::string::npos);
  EXPECT_NE(html.find("names sample 3 (ID ID-3), but no pair of files"), std::string::npos) << html;
  // A saved document gives the same report again, to standard output too.
  const ProcessResult shown = cli({"show", "--html", "-", path("run.tavlo")});
  EXPECT_EQ(shown.exitCode, 0) << shown.standardError;
  // The texts must be equal to the last byte, so the report can hold nothing that changes from one
  // writing to the next, such as the time it was rendered.
  EXPECT_EQ(shown.standardOutput, html);
}

TEST_F(RunReport, ParsesWithoutErrorsAndItsNumbersAreTheJsons) {
  // Without the module the script would stop at its import and look like a broken report, so the
  // test is skipped instead.
  if (!pythonHas("html5lib")) GTEST_SKIP() << "python3-html5lib is not installed; the HTML is not parsed";
  // The script takes the HTML first and the JSON second. It reads JSON decimals as text, so a
  // figure must appear in the report with the same digits, not merely the same value. It compares
  // the row and page counts before pairing them up, because zip stops silently at the shorter
  // list.
  const ProcessResult checked =
      runProcess({kPython, "-c", std::string(kCompareWithJson), path("run.html"), path("run.json")});
  // A status other than 0 means the script itself broke off, at a parse error or a missing key.
  // Differing figures leave the status at 0 and show only in the printed text, so both checks are
  // needed.
  ASSERT_EQ(checked.exitCode, 0) << checked.standardError;
  EXPECT_EQ(checked.standardOutput, "checked 4 analysed, 1 failed\n");

  // Merged results: every patient of both documents, the merge's identity, still valid HTML.
  fs::copy_file(path("run.tavlo"), path("run-copy.tavlo"));
  // The second document is a copy of the first, so the same patients come in twice and must not be
  // folded into one.
  const ProcessResult merged = cli({"merge", "--html", path("merged.html"), "--json", path("merged.json"),
                                    path("run.tavlo"), path("run-copy.tavlo")});
  ASSERT_EQ(merged.exitCode, 0) << merged.standardError;
  const ProcessResult mergedChecked =
      runProcess({kPython, "-c", std::string(kCompareWithJson), path("merged.html"), path("merged.json")});
  ASSERT_EQ(mergedChecked.exitCode, 0) << mergedChecked.standardError;
  // Four analysed patients from each document make 8; the failed patient is not carried into the
  // merged results, hence 0 failed.
  EXPECT_EQ(mergedChecked.standardOutput, "checked 8 analysed, 0 failed\n");
  EXPECT_NE(readFile(path("merged.html")).find("<caption>Documents merged</caption>"), std::string::npos);
}

// The same failing patient is used with a report already in place. The new results must then go to
// a neighbouring file with ".incomplete" before the extension. In the suite's own run nothing
// stood at run.html, and the incomplete report was written under that very name.
TEST_F(RunReport, AnIncompleteRunLeavesAnOlderReportAsItWas) {
  writeFile(path("older.html"), "an older report\n");
  const ProcessResult again = cli({"analyze", "--all", "--quiet", "--html", path("older.html"), path("demo")});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(readFile(path("older.html")), "an older report\n");
  const std::string instead = readFile(path("older.incomplete.html"));
  // The failed patient's status cell shows that the diverted file is the new report.
  EXPECT_NE(instead.find("<td class=\"status-red\">failed</td>"), std::string::npos);
  EXPECT_NE(again.standardError.find("the results went to " + path("older.incomplete.html")), std::string::npos)
      << again.standardError;
}

TEST_F(RunReport, PrintsToA4WithAPageForTheOverviewAndOneForEachPatient) {
  if (!fs::exists(kChromium) || !fs::exists(kPdfInfo))
    GTEST_SKIP() << "chromium or pdfinfo (poppler-utils) is not installed; the report is not printed";
  // The profile folder keeps the browser's state inside the suite's folder, apart from the user's
  // own profile. Without --no-pdf-header-footer Chromium would print its own lines, such as the
  // date and the address, in the page margins.
  const ProcessResult printed = runProcess({kChromium.string(), "--headless", "--no-sandbox", "--disable-gpu",
                                            "--no-pdf-header-footer", "--user-data-dir=" + path("chromium-profile"),
                                            "--print-to-pdf=" + path("run.pdf"), "file://" + path("run.html")});
  ASSERT_EQ(printed.exitCode, 0) << printed.standardError;
  const ProcessResult info = runProcess({kPdfInfo.string(), path("run.pdf")});
  ASSERT_EQ(info.exitCode, 0) << info.standardError;
  // One page for the overview and four for the analysed patients make 5; the failed patient
  // appears in the overview only. The run of spaces is pdfinfo's column alignment and is part of
  // the match.
  EXPECT_NE(info.standardOutput.find("Pages:           5\n"), std::string::npos) << info.standardOutput;
  EXPECT_NE(info.standardOutput.find("(A4)"), std::string::npos) << info.standardOutput;
}

}  // namespace
