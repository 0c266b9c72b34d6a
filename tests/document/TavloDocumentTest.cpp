/*
 * Drives a document through whole jobs on a temporary run folder. Each job test writes fastq pairs
 * there, opens one file or the folder itself, starts analyze (one patient) or analyzeAll (the
 * folder) and calls runUntilJobFinished before it looks at results. Outcomes are then compared on
 * three sides that have to agree: the run's record list and selected row, the window's fields,
 * selection and error log, and the view's alerts, failures and button state. Checks placed between
 * the start and the wait see the job still in progress, so their position matters.
 */
#include "document/TavloDocument.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "scan/MainRoutine.h"
#include "ui/WindowController.h"

namespace tavlo {
namespace {

using test::DocumentTest;
using test::gzipMember;
using test::readFile;
using test::writeFile;

// The names in a folder that a run leaves behind: input copies and unassigned-reads files.
std::set<std::string> leftovers(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // A directory entry has a file name, so name[0] exists. The underscore marks the files a job
    // makes, and input names in these tests start with it only where leftovers are imitated.
    if (name[0] == '_') names.insert(name);
  }
  return names;
}

// Keeps the order of the list, so one comparison checks which patients are listed and in what
// order.
std::vector<std::string> patientNumbers(const DocumentResults& run) {
  std::vector<std::string> numbers;
  for (const auto& record : run.summaryForEachPatientMutAr) numbers.push_back(record->patientNo);
  return numbers;
}

TEST(TavloDocumentCreation, RefusesACatalogueThatCannotBeRead) {
  platform::MainLoop loop;
  std::string message;
  test::TempDir dir("tavlo-nocatalogue");
  platform::PreferencesStore preferences = platform::PreferencesStore::standardUserDefaults();
  // The temporary folder is new and nothing is written to it, so the path cannot exist. Refusal
  // shows as a null document together with a filled message.
  EXPECT_EQ(TavloDocument::create(loop, preferences, dir / "missing.txt", message), nullptr);
  EXPECT_FALSE(message.empty());
}

TEST_F(DocumentTest, ANewDocumentHasAnEmptyRunAndCannotMakeASummaryTable) {
  EXPECT_TRUE(run().summaryForEachPatientMutAr.empty());
  // Rows count from 0, so -1 means that no patient is selected.
  EXPECT_EQ(run().selectedPatientRowNo, -1);
  ASSERT_EQ(m_document->catalogue().mutDomains.size(), 1u);
  EXPECT_EQ(m_document->catalogue().mutDomains[0]->name, "KRAS");
  EXPECT_FALSE(m_document->canMakeSummaryTable());
  EXPECT_FALSE(m_document->validateUserInterfaceItem(DocumentAction::makeSummaryTable));
}

TEST_F(DocumentTest, OpeningRecordsThePairAndTheFolder) {
  // Empty files are enough because opening goes by the names. An empty .gz holds no gzip member,
  // so this would fail if opening decompressed anything. One name is compressed and the other
  // plain, which still makes a pair.
  writeFile(m_run / "P1_S3_L001_R2_001.fastq.gz", "");
  writeFile(m_run / "P1_S3_L001_R1_001.fastq", "");
  // The read-2 file is the one opened, yet file1 must come out as the R1 name: the roles follow
  // the names, not the choice of the user.
  ASSERT_TRUE(m_document->readFromURL(m_run / "P1_S3_L001_R2_001.fastq.gz", kFastqTypeName, m_view));
  EXPECT_EQ(m_document->file1(), "P1_S3_L001_R1_001.fastq");
  EXPECT_EQ(m_document->file2(), "P1_S3_L001_R2_001.fastq.gz");
  EXPECT_EQ(m_document->fastqFileDir(), m_run.path().string());
  EXPECT_EQ(run().summaryForEachPatient->file1, "P1_S3_L001_R1_001.fastq");
  EXPECT_EQ(run().summaryForEachPatient->file2, "P1_S3_L001_R2_001.fastq.gz");
  EXPECT_TRUE(m_view.alerts.empty());
}

TEST_F(DocumentTest, OpeningAnUnpairedFileAlertsAndFails) {
  // Both reads exist, and the same stem ending in .fastq is opened without trouble in
  // ADirectoryWithoutPatientsEmptiesTheListSilently, so it is the .fq ending that gets the pair
  // refused.
  writeFile(m_run / "x_R1_001.fq", "");
  writeFile(m_run / "x_R2_001.fq", "");
  EXPECT_FALSE(m_document->readFromURL(m_run / "x_R1_001.fq", kFastqTypeName, m_view));
  ASSERT_EQ(m_view.alerts.size(), 1u);
  EXPECT_EQ(m_view.alerts[0].first, "Files are not paired or incompatible.");
  EXPECT_EQ(m_view.alerts[0].second, "");
}

TEST_F(DocumentTest, ARelativePathIsTakenFromTheWorkingFolder) {
  writeFile(m_run / "P1_S3_L001_R1_001.fastq", "");
  writeFile(m_run / "P1_S3_L001_R2_001.fastq", "");
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder belongs to the whole process. The result is kept in a variable so that the
  // old folder is back before anything is checked, and later tests do not start from this one.
  std::filesystem::current_path(m_run.path());
  const bool opened = m_document->readFromURL("./P1_S3_L001_R1_001.fastq", kFastqTypeName, m_view);
  std::filesystem::current_path(before);
  EXPECT_TRUE(opened);
  EXPECT_EQ(m_document->fastqFileDir(), m_run.path().string());
}

TEST_F(DocumentTest, TheResultDocumentTypeDoesNotTakeTheFastqWay) {
  writeFile(m_run / "P1_S3_L001_R1_001.fastq", "");
  writeFile(m_run / "P1_S3_L001_R2_001.fastq", "");
  // The files would make a good pair, so only the type name can cause the refusal. The type is
  // recorded all the same, while file1 stays empty.
  EXPECT_FALSE(m_document->readFromURL(m_run / "P1_S3_L001_R1_001.fastq", "TAVLOFile", m_view));
  EXPECT_EQ(m_document->fileType(), "TAVLOFile");
  EXPECT_EQ(m_document->file1(), "");
}

TEST_F(DocumentTest, ASinglePatientJobListsAndSelectsThePatient) {
  // Three normal and two mutant pairs, which gives the 3, 2 and total of 5 expected below. The
  // names of the reads agree between the two texts.
  auto [read1, read2] = test::fastqPairTexts(3, 2);
  writeFile(m_run / "P1_S3_L001_R1_001.fastq.gz", gzipMember(read1));
  writeFile(m_run / "P1_S3_L001_R2_001.fastq", read2);
  ASSERT_TRUE(open("P1_S3_L001_R1_001.fastq.gz"));
  EXPECT_EQ(m_window->fieldText(WindowField::file1), "P1_S3_L001_R1_001.fastq.gz");
  EXPECT_EQ(m_window->fieldText(WindowField::totalNumberOfReads), "0");

  // Until runUntilJobFinished is called the job counts as running: buttons off, indicator on,
  // saving refused, and a second job turned down by a false return instead of being queued.
  ASSERT_TRUE(m_document->analyze());
  EXPECT_FALSE(m_view.buttonsEnabled);
  EXPECT_TRUE(m_view.indicator);
  EXPECT_FALSE(m_document->validateUserInterfaceItem(DocumentAction::saveTAVLOFile));
  EXPECT_FALSE(m_document->analyzeAll()) << "one job at a time";
  runUntilJobFinished();

  ASSERT_EQ(run().summaryForEachPatientMutAr.size(), 1u);
  const SummaryForEachPatient& record = *run().summaryForEachPatientMutAr[0];
  // The number is taken from the S3 part of the file name, not from the leading P1.
  EXPECT_EQ(record.patientNo, "3");
  // The record keeps the name of the compressed input, although the job works on a copy of it.
  EXPECT_EQ(record.file1, "P1_S3_L001_R1_001.fastq.gz");
  EXPECT_EQ(record.fastqFileDir, m_run.path().string());
  EXPECT_EQ(record.totalNumberOfReads, 5);
  EXPECT_EQ(record.mutDomains[0]->totalNumberOfNormalReads, 3);
  EXPECT_EQ(record.mutDomains[0]->totalNumberOfMutantReads, 2);
  // The patient just listed is selected, and the run's row number and the window's selection must
  // both say row 0.
  EXPECT_EQ(run().selectedPatientRowNo, 0);
  EXPECT_EQ(m_window->selectedRowIndexes(), (std::set<std::size_t>{0}));
  EXPECT_EQ(m_window->fieldText(WindowField::totalNumberOfReads), "5");
  EXPECT_EQ(m_window->fieldText(WindowField::readsMapped), "5");
  EXPECT_TRUE(m_view.buttonsEnabled);
  EXPECT_FALSE(m_view.indicator);
  EXPECT_EQ(m_view.jobsFinished, 1);
  EXPECT_TRUE(m_document->canMakeSummaryTable());
  EXPECT_TRUE(m_document->validateUserInterfaceItem(DocumentAction::saveTAVLOFile));
  // The two save actions are validated apart: a finished run allows saveTAVLOFile but leaves
  // saveDocument off.
  EXPECT_FALSE(m_document->validateUserInterfaceItem(DocumentAction::saveDocument));
  EXPECT_EQ(m_window->errorLogText(), "");
  EXPECT_TRUE(leftovers(m_run.path()).empty());
  // The record in progress was made afresh: the run's own catalogue keeps no counts.
  EXPECT_EQ(m_document->catalogue().mutDomains[0]->mutationMutAr[0]->match, 0);
}

TEST_F(DocumentTest, AFailedSinglePatientJobLogsAndListsNothing) {
  // The third argument makes the read names of the two texts disagree, so the scan stops at the
  // very first pair, which is why the log names @r0.
  auto [read1, read2] = test::fastqPairTexts(2, 0, "other");
  writeFile(m_run / "P1_S3_L001_R1_001.fastq", read1);
  writeFile(m_run / "P1_S3_L001_R2_001.fastq", read2);
  ASSERT_TRUE(open("P1_S3_L001_R1_001.fastq"));
  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();

  // The failure names the inputs the user gave, not the working copies.
  const std::string copy1 = (m_run / "P1_S3_L001_R1_001.fastq").string();
  const std::string copy2 = (m_run / "P1_S3_L001_R2_001.fastq").string();
  const std::string log = m_window->errorLogText();
  EXPECT_NE(log.find("Two fastq files do not match at @r0.\n"), std::string::npos) << log;
  // The line naming both files comes last, after the message that gives the cause, so the end of
  // the log is compared.
  EXPECT_TRUE(log.ends_with("Error occurred for files " + copy1 + " and " + copy2 + "\n")) << log;
  EXPECT_EQ(
      m_view.failures,
      (std::vector<std::pair<std::string, std::string>>{{"3", "Error occurred for files " + copy1 + " and " + copy2}}));
  EXPECT_EQ(m_view.errorLog, log);
  // A lower bound, since the log receives both the cause and the line naming the files; the exact
  // count is left open.
  EXPECT_GE(m_view.errorLogBroughtToFront, 2);
  // A failed patient gets no row, not even one with partial counts, and so there is nothing to
  // select or to put into a summary table.
  EXPECT_TRUE(run().summaryForEachPatientMutAr.empty());
  EXPECT_TRUE(m_window->selectedRowIndexes().empty());
  EXPECT_TRUE(m_view.buttonsEnabled);
  EXPECT_FALSE(m_document->canMakeSummaryTable());
}

TEST_F(DocumentTest, AnInputThatCannotBeDecompressedFailsThePatientWithItsOwnMessage) {
  auto [read1, read2] = test::fastqPairTexts(2, 0);
  const std::string member = gzipMember(read1);
  // A gzip member ends in eight bytes of checksum and length. Taking off six leaves the compressed
  // data whole and two bytes of that trailer, so the cut shows only to a reader that insists on
  // the complete trailer.
  writeFile(m_run / "P1_S3_L001_R1_001.fastq.gz", member.substr(0, member.size() - 6));
  writeFile(m_run / "P1_S3_L001_R2_001.fastq", read2);
  ASSERT_TRUE(open("P1_S3_L001_R1_001.fastq.gz"));
  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();

  // The whole log is compared, so a message from the scan would fail the test: the patient ends at
  // decompression, and the text names the input rather than a copy.
  EXPECT_EQ(m_window->errorLogText(), "Cannot decompress " + (m_run / "P1_S3_L001_R1_001.fastq.gz").string() +
                                          ": cut short.\nError occurred for files " + (m_run / "P1_S3_L001_R1_001.fastq.gz").string() +
                                          " and " + (m_run / "P1_S3_L001_R2_001.fastq").string() + "\n");
  EXPECT_TRUE(leftovers(m_run.path()).empty()) << "no copy and no unassigned-reads file";
  EXPECT_TRUE(run().summaryForEachPatientMutAr.empty());
  EXPECT_TRUE(m_view.buttonsEnabled);
}

TEST_F(DocumentTest, ADirectoryJobAnalysesTheLaneOnePairsInSampleOrder) {
  // The two writes that follow replace both files with gzip members to suit the .gz names. What
  // counts for sample 10 is therefore one normal pair, the total of 1 expected below.
  writePair("B_S10_L001_R1_001.fastq.gz", "B_S10_L001_R2_001.fastq.gz", 1, 0);
  writeFile(m_run / "B_S10_L001_R1_001.fastq.gz", gzipMember(test::fastqPairTexts(1, 0).first));
  writeFile(m_run / "B_S10_L001_R2_001.fastq.gz", gzipMember(test::fastqPairTexts(1, 0).second));
  // Two normal and two mutant pairs in lane 1 give the total of 4. Had lane 2 been added, it would
  // be 6.
  writePair("A_S2_L001_R1_001.fastq", "A_S2_L001_R2_001.fastq", 2, 2);
  writePair("A_S2_L002_R1_001.fastq", "A_S2_L002_R2_001.fastq", 1, 1);      // another lane: noted only
  writePair("Z_S0_L001_R1_001.fastq", "Z_S0_L001_R2_001.fastq", 1, 1);      // sample 0
  writePair("Y_S1001_L001_R1_001.fastq", "Y_S1001_L001_R2_001.fastq", 1, 1);  // above 1000: a patient too
  writePair("_C_S4_L001_R1_001.fastq", "_C_S4_L001_R2_001.fastq", 1, 1);    // leftover copies
  writePair(".D_S5_L001_R1_001.fastq", ".D_S5_L001_R2_001.fastq", 1, 1);    // hidden
  // The name contains a full fastq name but ends in .md5, so it must be neither an input nor an
  // unpaired file.
  writeFile(m_run / "A_S2_L001_R1_001.fastq.md5", "0123\n");
  ASSERT_TRUE(open("A_S2_L001_R1_001.fastq"));

  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();

  // Samples are ordered as numbers: as text, "10" and "1001" would come before "2". Sample 0, the
  // underscore names and the hidden names give no patient.
  EXPECT_EQ(patientNumbers(run()), (std::vector<std::string>{"2", "10", "1001"}));
  EXPECT_EQ(run().summaryForEachPatientMutAr[0]->totalNumberOfReads, 4);
  EXPECT_EQ(run().summaryForEachPatientMutAr[1]->file1, "B_S10_L001_R1_001.fastq.gz");
  EXPECT_EQ(run().summaryForEachPatientMutAr[1]->totalNumberOfReads, 1);
  // After a directory job the last listed patient is selected, here row 2 of three.
  EXPECT_EQ(run().selectedPatientRowNo, 2);
  EXPECT_EQ(m_window->selectedRowIndexes(), (std::set<std::size_t>{2}));
  EXPECT_EQ(m_window->errorLogText(), "Patient 2: files of other lanes are not analysed.\n");
  EXPECT_EQ(m_view.jobsFinished, 1);
  EXPECT_TRUE(m_view.buttonsEnabled);
  // The leftover copies of sample 4 are still there, untouched; no new ones remain.
  EXPECT_EQ(leftovers(m_run.path()), (std::set<std::string>{"_C_S4_L001_R1_001.fastq", "_C_S4_L001_R2_001.fastq"}));
}

TEST_F(DocumentTest, ARunFolderThatCannotBeListedRefusesTheJobWithTheSystemsReason) {
  writePair("P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq", 1, 0);
  ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  // A file given as the run folder: the listing fails, as an unreadable folder's does.
  m_document->openRunDirectory(m_run / "P1_S1_L001_R1_001.fastq");
  // The start is accepted even though the folder cannot be listed; the failure arrives as an alert
  // by the time the job has finished.
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  ASSERT_EQ(m_view.alerts.size(), 1u);
  EXPECT_EQ(m_view.alerts[0].first,
            "The folder " + (m_run / "P1_S1_L001_R1_001.fastq").string() + " cannot be read: Not a directory.");
  EXPECT_TRUE(run().summaryForEachPatientMutAr.empty());
  EXPECT_TRUE(m_view.buttonsEnabled);
}

TEST_F(DocumentTest, AnUnpairedPatientStopsTheDirectoryJobAndKeepsTheResultsShown) {
  writePair("P2_S2_L001_R1_001.fastq", "P2_S2_L001_R2_001.fastq", 1, 0);
  ASSERT_TRUE(open("P2_S2_L001_R1_001.fastq"));
  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();
  ASSERT_EQ(run().summaryForEachPatientMutAr.size(), 1u);

  // Sample 1 has a read-1 file alone. Sample 2 is still a complete pair, so what is tested is that
  // one unpaired patient stops the whole folder.
  writeFile(m_run / "P1_S1_L001_R1_001.fastq.gz", gzipMember(test::fastqPairTexts(1, 0).first));
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  ASSERT_EQ(m_view.alerts.size(), 1u);
  EXPECT_EQ(m_view.alerts[0].first, "Patient 1 has unpaired fastq file: P1_S1_L001_R1_001.fastq.gz has no read-2 file.");
  EXPECT_EQ(m_view.alerts[0].second, "");
  // The row left by the earlier single-patient job stays with its selection. A patient whose scan
  // fails is treated differently: it is logged and the job goes on with the next.
  EXPECT_EQ(patientNumbers(run()), (std::vector<std::string>{"2"}));
  EXPECT_EQ(run().selectedPatientRowNo, 0);
  EXPECT_TRUE(m_view.buttonsEnabled);
  EXPECT_TRUE(leftovers(m_run.path()).empty());
}

TEST_F(DocumentTest, ADirectoryWithoutPatientsEmptiesTheListSilently) {
  // The name has no S part. A single-patient job accepts that and uses the stem "x" as the patient
  // number, but a directory job finds no sample in it.
  writePair("x_R1_001.fastq", "x_R2_001.fastq", 1, 0);
  ASSERT_TRUE(open("x_R1_001.fastq"));
  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();
  ASSERT_EQ(run().summaryForEachPatientMutAr.size(), 1u);
  EXPECT_EQ(run().summaryForEachPatientMutAr[0]->patientNo, "x");

  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  // Finding no patients is a normal result, unlike an unpaired file: the old row is dropped, the
  // selection returns to -1, and neither an alert nor a log line appears.
  EXPECT_TRUE(run().summaryForEachPatientMutAr.empty());
  EXPECT_EQ(run().selectedPatientRowNo, -1);
  EXPECT_TRUE(m_window->selectedRowIndexes().empty());
  EXPECT_FALSE(m_window->validateMenuItem(MenuCommand::copy).value());
  EXPECT_TRUE(m_view.alerts.empty());
  EXPECT_EQ(m_window->errorLogText(), "");
  EXPECT_TRUE(m_view.buttonsEnabled);
  // The summary table stays available, now with its header alone.
  EXPECT_TRUE(m_document->validateUserInterfaceItem(DocumentAction::makeSummaryTable));
  EXPECT_EQ(m_document->makeSummaryTable(), "File\tMutation\tMutantCellPercent or Read#\tND *1\tOAZ-1 reads\tBIM type\n");
}

TEST_F(DocumentTest, CancellingDuringPatientTwoOfFiveListsTheFirstTwoOnly) {
  // Sample n gets n normal pairs, so each patient has its own total and the last one must show 5
  // reads.
  for (int sample = 1; sample <= 5; ++sample) {
    const std::string prefix = "P" + std::to_string(sample) + "_S" + std::to_string(sample) + "_L001_R";
    writePair(prefix + "1_001.fastq", prefix + "2_001.fastq", sample, 0);
  }
  ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  std::vector<std::int64_t> started;  // written on the job's queue, read after the job
  // The hook is called with the sample number as each patient starts. Cancelling inside the call
  // for sample 2 makes the moment exact without any timing. The lambda holds started by reference,
  // so the vector has to outlive the job.
  m_document->setJobHooks({{}, [&](std::int64_t sampleNo) {
    started.push_back(sampleNo);
    if (sampleNo == 2) m_window->cancelOperation();
  }});
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();

  EXPECT_EQ(started, (std::vector<std::int64_t>{1, 2}));
  // The request takes effect between patients: sample 2, already started, is completed and listed,
  // and sample 3 never starts.
  EXPECT_EQ(patientNumbers(run()), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(run().selectedPatientRowNo, 1);
  EXPECT_EQ(m_view.jobsFinished, 1);
  EXPECT_TRUE(m_view.buttonsEnabled);
  // The flag stays set after the job has ended; the next job is what clears it.
  EXPECT_TRUE(m_document->cancelOperationFlag());
  EXPECT_TRUE(leftovers(m_run.path()).empty());

  // The next directory job clears the request and analyses everyone.
  started.clear();
  // The hook is replaced by one that only records, otherwise sample 2 would cancel this job as
  // well.
  m_document->setJobHooks({{}, [&](std::int64_t sampleNo) { started.push_back(sampleNo); }});
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  EXPECT_EQ(patientNumbers(run()), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(run().summaryForEachPatientMutAr[4]->totalNumberOfReads, 5);
  // The count runs on over both jobs, so the cancelled one was reported as finished too.
  EXPECT_EQ(m_view.jobsFinished, 2);
}

TEST_F(DocumentTest, AFailedPatientIsToldWithItsInputsAndOnlyItsOwnMessages) {
  writePair("P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq", 1, 1);
  writePair("P1_S1_L002_R1_001.fastq", "P1_S1_L002_R2_001.fastq", 1, 1);  // a note for patient 1
  auto [read1, read2] = test::fastqPairTexts(2, 0, "other");                 // names that disagree
  writeFile(m_run / "P2_S2_L001_R1_001.fastq", read1);
  writeFile(m_run / "P2_S2_L001_R2_001.fastq", read2);
  writePair("P3_S3_L001_R1_001.fastq", "P3_S3_L001_R2_001.fastq", 1, 1);
  ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();

  // The lane note belongs to patient 1 and does reach the window's log. That makes the check of
  // patient 2's messages meaningful, because the note must not turn up there.
  ASSERT_NE(m_window->errorLogText().find("Patient 1: files of other lanes are not analysed.\n"), std::string::npos);
  ASSERT_EQ(m_view.failureDetails.size(), 1u);
  const PatientFailure& failure = m_view.failureDetails[0];
  EXPECT_EQ(failure.patientNo, "2");
  EXPECT_EQ(failure.files, (std::vector<std::string>{(m_run / "P2_S2_L001_R1_001.fastq").string(),
                                                     (m_run / "P2_S2_L001_R2_001.fastq").string()}));
  // The list holds the cause and then the reason itself as its last entry, and nothing from
  // patient 1.
  EXPECT_EQ(failure.messages, (std::vector<std::string>{"Two fastq files do not match at @r0.", failure.reason}));
  EXPECT_EQ(patientNumbers(run()), (std::vector<std::string>{"1", "3"}));

  // The job's provenance lists the analysed patients, then the failed one with its messages.
  const platform::PlainValue* provenance = m_document->runProvenance();
  ASSERT_NE(provenance, nullptr);
  const auto& patients = *provenance->find("patients")->array();
  ASSERT_EQ(patients.size(), 3u);
  std::vector<std::string> listed;
  for (const platform::PlainValue& patient : patients)
    listed.push_back(*patient.find("patientNo")->text() + " " + *patient.find("status")->text());
  // Analysed patients come first and failed ones after them, so patient 2 is listed behind patient
  // 3 despite its lower sample number.
  EXPECT_EQ(listed, (std::vector<std::string>{"1 analysed", "3 analysed", "2 failed"}));
  EXPECT_EQ(patients[2].find("messages")->array()->size(), 2u);
  // Entry 1 is the read-2 file, and its recorded size must equal that of the input on disk.
  EXPECT_EQ(*patients[2].find("files")->array()->at(1).find("size")->integer(),
            static_cast<std::int64_t>(std::filesystem::file_size(m_run / "P2_S2_L001_R2_001.fastq")));
}

TEST_F(DocumentTest, AFailedPatientIsLoggedAndTheNextBecomesRowZero) {
  auto [read1, read2] = test::fastqPairTexts(2, 0, "other");  // names that disagree
  writeFile(m_run / "P1_S1_L001_R1_001.fastq", read1);
  writeFile(m_run / "P1_S1_L001_R2_001.fastq", read2);
  writePair("P2_S2_L001_R1_001.fastq", "P2_S2_L001_R2_001.fastq", 1, 1);
  ASSERT_TRUE(open("P2_S2_L001_R1_001.fastq"));
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();

  const std::string log = m_window->errorLogText();
  // Patient 2 runs after the failure and logs nothing, so this line is still the end of the log.
  EXPECT_TRUE(log.ends_with("Error occurred for files " + (m_run / "P1_S1_L001_R1_001.fastq").string() + " and " +
                            (m_run / "P1_S1_L001_R2_001.fastq").string() + "\n"))
      << log;
  ASSERT_EQ(m_view.failures.size(), 1u) << "one failure, told to the window as such";
  EXPECT_EQ(m_view.failures[0].first, "1");
  // Only successes take a row. A row number is therefore not a position among the samples: patient
  // 2 sits in row 0.
  EXPECT_EQ(patientNumbers(run()), (std::vector<std::string>{"2"}));
  EXPECT_EQ(run().selectedPatientRowNo, 0);
  EXPECT_EQ(m_window->selectedRowIndexes(), (std::set<std::size_t>{0}));
  EXPECT_EQ(m_window->fieldText(WindowField::file1), "P2_S2_L001_R1_001.fastq");
  // One normal and one mutant pair, shown for the patient that was selected automatically.
  EXPECT_EQ(m_window->fieldText(WindowField::totalNumberOfReads), "2");
  EXPECT_TRUE(m_document->canMakeSummaryTable());
}

TEST_F(DocumentTest, ARunFolderOpenedAsSuchIsAnalysedAsAWhole) {
  writePair("P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq", 1, 0);
  // The added slash must not survive into fastqFileDir, which is compared with the plain path.
  m_document->openRunDirectory(m_run.path().string() + "/");
  EXPECT_EQ(m_document->fastqFileDir(), m_run.path().string());
  // The fixture's open is not used here because no file is opened, so the window has to be made
  // and loaded by hand before a job can report to it.
  m_window = &makeWindowControllers(*m_document, m_view);
  m_window->windowDidLoad();
  // Refused without starting anything, which is why analyzeAll can be started straight after it.
  EXPECT_FALSE(m_document->analyze()) << "no pair was opened";
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  EXPECT_EQ(patientNumbers(run()), (std::vector<std::string>{"1"}));
}

TEST_F(DocumentTest, ASinglePatientJobAfterADirectoryJobDropsItsRows) {
  writePair("P1_S1_L001_R1_001.fastq", "P1_S1_L001_R2_001.fastq", 1, 0);
  writePair("P2_S2_L001_R1_001.fastq", "P2_S2_L001_R2_001.fastq", 2, 0);
  ASSERT_TRUE(open("P2_S2_L001_R1_001.fastq"));
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  ASSERT_EQ(patientNumbers(run()), (std::vector<std::string>{"1", "2"}));

  ASSERT_TRUE(m_document->analyze());
  // Checked before the wait: a single-patient job empties the list at its start, whereas a
  // directory job stopped by an unpaired file leaves the shown rows in place.
  EXPECT_TRUE(run().summaryForEachPatientMutAr.empty()) << "dropped as the job starts";
  runUntilJobFinished();
  // Only the opened pair is analysed, so patient 1 does not come back and patient 2 moves from row
  // 1 to row 0.
  EXPECT_EQ(patientNumbers(run()), (std::vector<std::string>{"2"}));
  EXPECT_EQ(m_window->selectedRowIndexes(), (std::set<std::size_t>{0}));
}

}  // namespace
}  // namespace tavlo
