/*
 * Checks how analysed patient records are saved to a result document and read back. Saving has two
 * steps: prepareResultDocument turns the records, selected row and optional provenance into bytes,
 * and writeResultDocument puts those bytes on disk. Reading fills either a DocumentResults or a
 * ResultDocumentContents, and the tests hold both forms to the same results and messages. Failed
 * saves must keep the file already there, and refused files must leave the receiving object as it
 * was. The last test has a Python script read the saved files, so the layout is judged by
 * something other than the program's own reader.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calling/ResultArchiveCoding.h"
#include "document/ResultDocument.h"
#include "platform/PreferencesStore.h"
#include "document/DocumentResults.h"
#include "scan/RunFeedback.h"
#include "support/DamagedResultDocuments.h"
#include "support/RealData.h"
#include "support/ResultRecordsFixture.h"
#include "support/ResultRecordsMatch.h"
#include "support/TempDir.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// A document's results, with no catalogue: a result document needs none.
struct AnalysisRun {
  DocumentResults routine;
};

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  // Directory order is unspecified, hence the sort. Because every entry is listed, a comparison
  // with the expected names also shows that a save left no temporary file beside its target.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void save(DocumentResults& run, const fs::path& path, const platform::PlainValue* provenance = nullptr) {
  // A fatal assertion ends only this helper, so a test whose save failed still runs on to its own
  // checks. Preparing the document also replaces mainMutDictionary in the run passed in, which is
  // why the run is not const.
  std::string message;
  ASSERT_TRUE(writeResultDocument(prepareResultDocument(run, provenance), path, message)) << message;
}

TEST(ResultDocument, ReopensEveryRecordOfASavedRunWithItsSharing) {
  test::TempDir dir;
  AnalysisRun saved;
  saved.routine.summaryForEachPatientMutAr = test::makeAnalysedRecords();
  saved.routine.selectedPatientRowNo = 1;
  save(saved.routine, dir / "run.tavlo");
  // Nothing in this test set the root; saving filled it from the run's records and row.
  ASSERT_TRUE(saved.routine.mainMutDictionary.summaryForEachPatientMutAr.has_value());
  EXPECT_EQ(*saved.routine.mainMutDictionary.summaryForEachPatientMutAr, saved.routine.summaryForEachPatientMutAr);
  EXPECT_EQ(saved.routine.mainMutDictionary.selectedPatientRowNo, 1);

  AnalysisRun opened;
  // Starts as the opposite of the expected value, so the check below proves that the read set it.
  bool canMakeSummaryTable = false;
  std::string message;
  ASSERT_TRUE(readResultDocument(dir / "run.tavlo", opened.routine, canMakeSummaryTable, message)) << message;
  EXPECT_TRUE(canMakeSummaryTable);
  EXPECT_EQ(opened.routine.selectedPatientRowNo, 1);
  test::expectSameRecords(saved.routine.summaryForEachPatientMutAr, opened.routine.summaryForEachPatientMutAr);
  EXPECT_EQ(opened.routine.mainMutDictionary.summaryForEachPatientMutAr, opened.routine.summaryForEachPatientMutAr);
  EXPECT_EQ(opened.routine.mainMutDictionary.selectedPatientRowNo, 1);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"run.tavlo"});
}

TEST(ResultDocument, TheRecordsRowAndProvenanceOfAValueComeBackAsValues) {
  test::TempDir dir;
  const std::vector<SummaryForEachPatientPtr> records = test::makeAnalysedRecords();
  const platform::PlainValue provenance(platform::PlainValue::Dictionary{{"program", "tavlo-cli"}});
  // The cast is needed because the braced list must have one element type, and a bare nullptr has
  // another type than the pointer before it. The second turn overwrites the file of the first, so
  // provenance left over from that file would be noticed.
  for (const platform::PlainValue* given : {&provenance, static_cast<const platform::PlainValue*>(nullptr)}) {
    SCOPED_TRACE(given ? "with provenance" : "without provenance");
    std::string message;
    ASSERT_TRUE(writeResultDocument(prepareResultDocument(records, 1, given), dir / "run.tavlo", message)) << message;
    ResultDocumentContents opened;
    ASSERT_TRUE(readResultDocument(dir / "run.tavlo", opened, message)) << message;
    test::expectSameRecords(records, opened.summaryForEachPatientMutAr);
    EXPECT_EQ(opened.selectedPatientRowNo, 1);
    EXPECT_EQ(opened.mainMutDictionary.summaryForEachPatientMutAr, opened.summaryForEachPatientMutAr);
    EXPECT_EQ(opened.mainMutDictionary.selectedPatientRowNo, 1);
    // Compares presence first and stops the test on a mismatch, so the dereference below never
    // meets a null pointer.
    ASSERT_EQ(opened.provenance() != nullptr, given != nullptr);
    if (given) {
      EXPECT_EQ(*opened.provenance(), provenance);
    }
  }
}

TEST(ResultDocument, ARunIsArchivedAsTheValuesItHolds) {
  test::TempDir dir;
  AnalysisRun run;
  run.routine.summaryForEachPatientMutAr = test::makeAnalysedRecords();
  run.routine.selectedPatientRowNo = 1;
  const platform::PlainValue provenance(platform::PlainValue::Dictionary{{"version", "1"}});
  // Compares raw bytes, so the two overloads must agree and the encoding must be repeatable: the
  // same records, row and provenance have to give the same objects in the same order.
  EXPECT_EQ(prepareResultDocument(run.routine, &provenance).bytes,
            prepareResultDocument(run.routine.summaryForEachPatientMutAr, 1, &provenance).bytes);
}

TEST(ResultDocument, AnEmptyRunReopensEmptyWithoutTheSummaryTable) {
  test::TempDir dir;
  AnalysisRun saved;
  save(saved.routine, dir / "empty.tavlo");
  AnalysisRun opened;
  // The row of 4 and the true flag are deliberately wrong for an empty run. The read has to
  // replace them with -1 and false instead of leaving them alone.
  opened.routine.selectedPatientRowNo = 4;
  bool canMakeSummaryTable = true;
  std::string message;
  ASSERT_TRUE(readResultDocument(dir / "empty.tavlo", opened.routine, canMakeSummaryTable, message)) << message;
  EXPECT_FALSE(canMakeSummaryTable);
  EXPECT_TRUE(opened.routine.summaryForEachPatientMutAr.empty());
  EXPECT_EQ(opened.routine.selectedPatientRowNo, -1);
  EXPECT_EQ(opened.routine.mainMutDictionary.selectedPatientRowNo, -1);
}

TEST(ResultDocument, ArchivesWhenTheCommandIsGivenAndReplacesTheRootEvenIfNothingIsWritten) {
  test::TempDir dir;
  AnalysisRun run;
  run.routine.mainMutDictionary.selectedPatientRowNo = 9;  // a root opened or saved before
  run.routine.summaryForEachPatientMutAr = {test::makeAnalysedRecords()[0]};
  run.routine.selectedPatientRowNo = 0;
  // The bytes are fixed at this point. Later changes to the run must not reach the file, even
  // though writing comes afterwards.
  PreparedResultDocument prepared = prepareResultDocument(run.routine);
  EXPECT_EQ(run.routine.mainMutDictionary.selectedPatientRowNo, 0);  // replaced although the panel may be cancelled

  // If encoding waited until the write, the file would hold two records and the first would be
  // named "changed later". The checks below expect one record with patient number "3".
  run.routine.summaryForEachPatientMutAr.push_back(test::makeAnalysedRecords()[1]);
  run.routine.summaryForEachPatientMutAr[0]->patientNo = "changed later";
  std::string message;
  ASSERT_TRUE(writeResultDocument(prepared, dir / "run.tavlo", message)) << message;
  AnalysisRun opened;
  bool canMakeSummaryTable = false;
  ASSERT_TRUE(readResultDocument(dir / "run.tavlo", opened.routine, canMakeSummaryTable, message)) << message;
  ASSERT_EQ(opened.routine.summaryForEachPatientMutAr.size(), 1u);
  EXPECT_EQ(opened.routine.summaryForEachPatientMutAr[0]->patientNo, "3");
}

TEST(ResultDocument, TakesTheSelectedRowAsStored) {
  struct Case {
    const char* name;
    bool withRecords;
    std::optional<std::int64_t> storedRow;
    std::int64_t openedRow;
  };
  // A missing row opens as 0, while a stored row is passed on without being fitted to the records.
  // With two records the valid rows are 0 and 1, yet a stored 2 opens as 2 and -5 as -5, so a
  // reader cannot take the opened row for a valid index.
  const Case cases[] = {
      {"stored row", true, 1, 1},
      {"no row stored", true, std::nullopt, 0},
      {"a row beyond the records", true, 2, 2},
      {"a row below -1", true, -5, -5},
      {"no records stored", false, 0, 0},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainMutDictionary root;
    // Without records the optional list stays unset, which is a different thing from a list that
    // is present. The summary table flag follows from this.
    if (c.withRecords) root.summaryForEachPatientMutAr = test::makeAnalysedRecords();
    root.selectedPatientRowNo = c.storedRow;
    std::vector<std::uint8_t> bytes;
    std::string message;
    // Archives the root directly because prepareResultDocument takes a plain number and could not
    // leave the row out.
    ASSERT_TRUE(archivedDataWithRootObject(root, bytes, message)) << message;
    test::writeFile(dir / "doc.tavlo", std::string(bytes.begin(), bytes.end()));
    AnalysisRun opened;
    bool canMakeSummaryTable = false;
    ASSERT_TRUE(readResultDocument(dir / "doc.tavlo", opened.routine, canMakeSummaryTable, message)) << message;
    EXPECT_EQ(opened.routine.selectedPatientRowNo, c.openedRow);
    EXPECT_EQ(canMakeSummaryTable, c.withRecords);
    // The root keeps exactly what was stored: in the second case it still has no row, although the
    // opened row has become 0.
    EXPECT_EQ(opened.routine.mainMutDictionary.selectedPatientRowNo, c.storedRow);
    ResultDocumentContents contents;
    ASSERT_TRUE(readResultDocument(dir / "doc.tavlo", contents, message)) << message;
    EXPECT_EQ(contents.selectedPatientRowNo, c.openedRow);
    EXPECT_EQ(contents.summaryForEachPatientMutAr.empty(), !c.withRecords);
    EXPECT_EQ(contents.mainMutDictionary.selectedPatientRowNo, c.storedRow);
  }
}

// Lowers the process's file size limit for one scope; writing beyond it fails with EFBIG.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. The hard limit keeps its value, so the destructor can raise
  // the soft one again without special rights.
  explicit FileSizeLimit(rlim_t bytes) {
    // By default this signal ends the process when a write passes the limit. Ignoring it lets the
    // write return an error that the code under test can report. The signal stays ignored after
    // the scope ends.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit lowered = m_saved;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Puts the old limit back even if an assertion leaves the scope early; otherwise later writes of
  // the same process would fail too.
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

 private:
  rlimit m_saved{};
};

TEST(ResultDocument, ReportsAFailedSaveAndLeavesAnExistingFileWhole) {
  test::TempDir dir;
  AnalysisRun run;
  run.routine.summaryForEachPatientMutAr = test::makeAnalysedRecords();
  PreparedResultDocument prepared = prepareResultDocument(run.routine);
  // The document has to be larger than the limit set below, or the save would succeed and test
  // nothing.
  ASSERT_GT(prepared.bytes.size(), 4096u);
  const std::string previous = "the document saved before";

  fs::path target = dir / "run.tavlo";
  test::writeFile(target, previous);
  std::string message;
  {
    // The limit covers this one write only and is lifted before the checks that follow.
    FileSizeLimit limit(4096);
    EXPECT_FALSE(writeResultDocument(prepared, target, message));
  }
  EXPECT_EQ(message, "The results could not be saved to " + target.string() + ": File too large");
  // The old text must survive in full, and the listing after it shows that no partly written file
  // stays behind.
  EXPECT_EQ(test::readFile(target), previous);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"run.tavlo"});

  // The missing parent folder is not created; the save fails with the system's own error text.
  fs::path missing = dir / "no such folder" / "run.tavlo";
  EXPECT_FALSE(writeResultDocument(prepared, missing, message));
  EXPECT_EQ(message, "The results could not be saved to " + missing.string() + ": No such file or directory");

  // A folder in the target's place is refused, is still there afterwards, and again nothing extra
  // appears next to it.
  fs::create_directory(dir / "folder.tavlo");
  EXPECT_FALSE(writeResultDocument(prepared, dir / "folder.tavlo", message));
  EXPECT_EQ(message, "The results could not be saved to " + (dir / "folder.tavlo").string() + ": Is a directory");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder.tavlo", "run.tavlo"}));

  // The byte 0xFF never occurs in UTF-8. The fault lies in the records, but prepareResultDocument
  // has no message to return, so the failure comes out of writeResultDocument.
  run.routine.summaryForEachPatientMutAr[0]->file1 = "P3_S3_L001_R1_001\xFF.fastq";
  EXPECT_FALSE(writeResultDocument(prepareResultDocument(run.routine), target, message));
  EXPECT_EQ(message, "The results could not be saved to " + target.string() + ": a text is not valid UTF-8");
  EXPECT_EQ(test::readFile(target), previous);
}

TEST(ResultDocument, RefusesDamagedFilesWithoutTouchingTheRun) {
  test::TempDir dir;
  std::vector<test::DamagedDocument> damaged = test::damagedResultDocuments();
  // These three cases carry no bytes, because their fault lies in the file system. The loop
  // recognises them by name and builds each one, or for "missing" creates nothing. The third text
  // is the fragment that the message must contain.
  damaged.push_back({"a-folder", "", "it is not a regular file"});
  damaged.push_back({"missing", "", "it cannot be read (No such file or directory)"});
  damaged.push_back({"larger-than-64-MiB", "", "larger than the 64 MiB"});
  for (const test::DamagedDocument& document : damaged) {
    SCOPED_TRACE(document.name);
    fs::path path = dir / document.name;
    if (document.name == "a-folder") {
      fs::create_directory(path);
    } else if (document.name == "larger-than-64-MiB") {
      test::writeFile(path, test::soundResultDocument());
      // 64 shifted left by 20 is 67108864 bytes, so with the extra byte the file is just one past
      // the limit. The document at its start is sound, and the expected fragment makes sure that
      // size is the reason given.
      fs::resize_file(path, (std::uintmax_t{64} << 20) + 1);
    } else if (document.name != "missing") {
      test::writeFile(path, document.bytes);
    }
    AnalysisRun run;
    // Gives the run one record, row 0 and a root row of 7, so that any partial change made by a
    // refused read can be seen.
    run.routine.summaryForEachPatientMutAr = {test::makeAnalysedRecords()[0]};
    run.routine.selectedPatientRowNo = 0;
    run.routine.mainMutDictionary.selectedPatientRowNo = 7;
    bool canMakeSummaryTable = false;
    std::string message;
    EXPECT_FALSE(readResultDocument(path, run.routine, canMakeSummaryTable, message));
    std::string prefix = "The file " + path.string() + " is not a readable result document: ";
    EXPECT_EQ(message.substr(0, prefix.size()), prefix);
    // The message must go on after the prefix and give a reason.
    EXPECT_GT(message.size(), prefix.size());
    EXPECT_NE(message.find(document.fragment), std::string::npos) << message;
    EXPECT_EQ(run.routine.summaryForEachPatientMutAr.size(), 1u);
    EXPECT_EQ(run.routine.selectedPatientRowNo, 0);
    EXPECT_EQ(run.routine.mainMutDictionary.selectedPatientRowNo, 7);
    EXPECT_FALSE(canMakeSummaryTable);

    ResultDocumentContents contents;
    contents.summaryForEachPatientMutAr = {test::makeAnalysedRecords()[0]};
    // Uses row 5 rather than 0, so this object's state differs from that of the run above and from
    // the -1 of an empty document.
    contents.selectedPatientRowNo = 5;
    contents.mainMutDictionary.selectedPatientRowNo = 7;
    std::string valueMessage;
    EXPECT_FALSE(readResultDocument(path, contents, valueMessage));
    // Both overloads must refuse the same file in the same words.
    EXPECT_EQ(valueMessage, message);
    EXPECT_EQ(contents.summaryForEachPatientMutAr.size(), 1u);
    EXPECT_EQ(contents.selectedPatientRowNo, 5);
    EXPECT_EQ(contents.mainMutDictionary.selectedPatientRowNo, 7);
  }
}

TEST(ResultDocument, RefusesTheRealKeyedArchivesThatHoldNoResultDocument) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  const fs::path archives = fs::path(TAVLO_REALDATA_DIR) / "keyedarchive";
  // Each text is a fragment of the message expected for one file, so the reason for the refusal is
  // checked and not just the refusal itself.
  const std::pair<const char*, const char*> reasons[] = {
      {"misc/gnustep-eszett1.plist", "its root, object 1 (a string), is not a dictionary"},
      {"misc/node-bplist-parser-uid.bplist",
       "holds neither \"summaryForEachPatientMutAr\" nor \"selectedPatientRowNo\""},
      {"swift-dp/dict.xml", "the archive has no \"root\" object"},
      {"device-sandin/nsarray_runningprocesses.bplist", "is not a dictionary"},
      {"plain-bplist/dict_small.plist", "it is not a keyed archive"},
      {"scf/macOS-10.14/NSMeasurement-Length.archive", "is not a dictionary"},
  };
  for (const auto& [file, reason] : reasons) {
    SCOPED_TRACE(file);
    AnalysisRun run;
    bool canMakeSummaryTable = false;
    std::string message;
    EXPECT_FALSE(readResultDocument(archives / file, run.routine, canMakeSummaryTable, message));
    EXPECT_NE(message.find(reason), std::string::npos) << message;
  }
  int refused = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(archives)) {
    // The second pass covers every regular file at any depth and leaves out only the collection's
    // README.
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    SCOPED_TRACE(entry.path().string());
    AnalysisRun run;
    bool canMakeSummaryTable = false;
    std::string message;
    EXPECT_FALSE(readResultDocument(entry.path(), run.routine, canMakeSummaryTable, message));
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the prefix.
    EXPECT_EQ(message.rfind("The file " + entry.path().string() + " is not a readable result document: ", 0), 0u);
    ++refused;
  }
  // Without the count, an empty or incomplete collection would pass with nothing tried.
  EXPECT_EQ(refused, 89);  // every file of the collection
}

// The script next to the test helpers, found from this file's place in the source tree.
const fs::path kLayoutScript =
    fs::path(__FILE__).parent_path().parent_path() / "support" / "check_result_document_layout.py";

TEST(ResultDocumentLayout, PythonsPlistReaderSeesTheKeyedArchiveLayout) {
  // A non-zero status means that python3 is missing or cannot import plistlib, and the test is
  // then skipped rather than failed.
  if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 with plistlib is not installed; the independent layout check is skipped";
  }
  test::TempDir dir;
  AnalysisRun run;
  run.routine.summaryForEachPatientMutAr = test::makeAnalysedRecords();
  run.routine.selectedPatientRowNo = 1;
  // Seven values: the dictionary, two texts, the array with a text and a number, the empty dictionary.
  const platform::PlainValue provenance(platform::PlainValue::Dictionary{
      {"program", "tavlo-cli"},
      {"version", "1"},
      {"patients", platform::PlainValue::Array{"1", std::int64_t{970169}}},
      {"catalogue", platform::PlainValue::Dictionary{}}});
  save(run.routine, dir / "plain.tavlo");
  // Same run as the file before, so any difference in the script's output comes from the
  // provenance alone.
  save(run.routine, dir / "provenance.tavlo", &provenance);

  // Two records of four domains; the first record's entry in two domains is stored once.
  const std::string counts =
      "row=1 SummaryForEachPatient=2 MutDomain=8 Mutation=16 ReportGermlineDNA=2 ReportSomaticDNA=4 "
      "ReportGermlineRNA=2 ReportSomaticRNA=2 sharedEntries=1";
  // Both pairs deduce to the same type because the file names decay to pointers; a braced list in
  // a range-for needs that. The comparison is exact, so the plain file must not report any
  // provenance.
  for (const auto& [file, expected] : {std::pair{"plain.tavlo", counts + "\n"},
                                       std::pair{"provenance.tavlo", counts + " provenance=7\n"}}) {
    SCOPED_TRACE(file);
    // The quotes keep a path with spaces as one argument. Error output is merged in so that a
    // Python traceback appears in the failure message.
    std::string command = "python3 '" + kLayoutScript.string() + "' '" + (dir / file).string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
    // Releasing the pointer first keeps its deleter from closing the pipe a second time. Closing
    // it by hand yields the exit status, and the output has been read to its end by then.
    int status = pclose(pipe.release());
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, expected);
  }
}

}  // namespace
}  // namespace tavlo
