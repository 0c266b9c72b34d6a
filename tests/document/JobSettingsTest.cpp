/*
 * Checks that a job runs from start to end with the settings it began with, and that its
 * provenance names the settings and input that really produced the calls. Each test writes FASTQ
 * pairs into the run folder, opens one of them, starts an analysis and drains it with
 * runUntilJobFinished before looking at the results. In between, a source is changed behind the
 * job's back: the preference store from a job hook, or the catalogue file after opening.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calling/PreferenceTable.h"
#include "calling/RunProvenance.h"
#include "calling/Vocabulary.h"
#include "document/DocumentFixture.h"
#include "platform/Sha256.h"

namespace tavlo {
namespace {

namespace vocab = vocabulary;

// The calls of every patient listed, entry by entry.
std::vector<std::string> callsOf(const DocumentResults& results) {
  // The list is flat, so a patient's calls can only be found again by position. The first test
  // relies on two calls per patient: patient p, counted from 0, has indexes 2p and 2p + 1.
  std::vector<std::string> calls;
  for (const SummaryForEachPatientPtr& record : results.summaryForEachPatientMutAr)
    for (const MutDomainPtr& domain : record->mutDomains)
      for (const MutationPtr& entry : domain->mutationMutAr) calls.push_back(entry->posNegDetectedOrAlleleType);
  return calls;
}

std::string provenanceSetting(const platform::PlainValue& provenance, std::string_view key) {
  // The lookups are dereferenced unchecked, so the provenance must have a preferences array whose
  // entries hold a key and a value as text. A key that is absent gives "(none)", which then shows
  // up in the failed comparison.
  for (const platform::PlainValue& reading : *provenance.find("preferences")->array())
    if (*reading.find("key")->text() == key) return *reading.find("value")->text();
  return "(none)";
}

class JobSettingsTest : public test::DocumentTest {
 protected:
  // Four identical patients of 20 informative reads each.
  void writeFourPatients() {
    for (int sample = 1; sample <= 4; ++sample) {
      const std::string prefix = "P" + std::to_string(sample) + "_S" + std::to_string(sample) + "_L001_R";
      // 16 and 4 make up the 20 reads, a number chosen to lie between the thresholds of 10 and
      // 1000.
      writePair(prefix + "1_001.fastq", prefix + "2_001.fastq", 16, 4);
    }
  }
};

TEST_F(JobSettingsTest, EveryPatientOfAJobIsCalledWithTheSettingsOfItsStart) {
  writeFourPatients();
  m_preferences.setValue(preference::kND1Threshold.key, std::string("10"));
  ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  // The threshold is changed in the store while the job is under way, before its third patient.
  m_document->setJobHooks({{}, [this](std::int64_t sampleNo) {
                             if (sampleNo == 3) m_preferences.setValue(preference::kND1Threshold.key, std::string("1000"));
                           }});
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  ASSERT_EQ(run().summaryForEachPatientMutAr.size(), 4u);
  const std::vector<std::string> calls = callsOf(run());
  const std::vector<std::string> firstPatient(calls.begin(), calls.begin() + 2);
  EXPECT_NE(firstPatient[1], vocab::kTooFewInformativeReads) << "20 reads meet a threshold of 10";
  // The slice for patient 3 runs from index 6 up to, but not including, 8. Patients 3 and 4 are
  // the ones that would differ if the changed store reached the running job.
  for (std::size_t patient = 1; patient < 4; ++patient)
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 2 * patient, calls.begin() + 2 * patient + 2), firstPatient)
        << "patient " << patient + 1;
  // The store already says 1000 here, so reading it late would show.
  EXPECT_EQ(provenanceSetting(*m_document->runProvenance(), preference::kND1Threshold.key), "10");

  // The next job takes the store as it is then.
  m_document->setJobHooks({});
  ASSERT_TRUE(m_document->analyzeAll());
  runUntilJobFinished();
  for (std::size_t patient = 0; patient < 4; ++patient)
    EXPECT_EQ(callsOf(run())[2 * patient + 1], vocab::kTooFewInformativeReads) << "20 reads miss a threshold of 1000";
  EXPECT_EQ(provenanceSetting(*m_document->runProvenance(), preference::kND1Threshold.key), "1000");
}

TEST_F(JobSettingsTest, TheProvenanceRecordsTheCatalogueParsedAndTheInputsAsTheCopiesReadThem) {
  const std::filesystem::path cataloguePath = m_catalogueDir / "catalogue.txt";
  // Must be read before the file is overwritten, because the recorded hash is compared with the
  // hash of these bytes.
  const std::string parsed = test::readFile(cataloguePath);
  writeFourPatients();
  ASSERT_TRUE(open("P1_S1_L001_R1_001.fastq"));
  // Replaced after it was read: the calls came from the bytes read, and so does the record.
  test::writeFile(cataloguePath, "// another catalogue\n");
  ASSERT_TRUE(m_document->analyze());
  runUntilJobFinished();
  // analyze() takes the opened pair alone, although four pairs lie in the folder.
  ASSERT_EQ(run().summaryForEachPatientMutAr.size(), 1u);

  const platform::PlainValue& provenance = *m_document->runProvenance();
  const platform::PlainValue& catalogue = *provenance.find("catalogue");
  EXPECT_EQ(*catalogue.find("sha256")->text(), platform::sha256Hex(parsed));
  EXPECT_EQ(*catalogue.find("thresholdLine")->text(), "// test catalogue");
  const platform::PlainValue& read2 = provenance.find("patients")->array()->at(0).find("files")->array()->at(1);
  const std::filesystem::path read2Path = m_run / "P1_S1_L001_R2_001.fastq";
  struct stat status {};
  ASSERT_EQ(::stat(read2Path.c_str(), &status), 0);
  EXPECT_EQ(*read2.find("path")->text(), read2Path.string());
  EXPECT_EQ(*read2.find("size")->integer(), static_cast<std::int64_t>(status.st_size));
  // Only whole seconds of the modification time are compared.
  EXPECT_EQ(*read2.find("modified")->text(), isoUtcTime(std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec)));
}

}  // namespace
}  // namespace tavlo
