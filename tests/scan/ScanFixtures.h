#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "calling/ScopedPreferences.h"
#include "catalogue/MutDomain.h"
#include "catalogue/WildCard.h"
#include "platform/PreferencesStore.h"
#include "platform/WorkerPool.h"
#include "scan/MainRoutine.h"
#include "scan/RunFeedback.h"
#include "support/TempDir.h"

namespace tavlo::test {

// Records what a run reports, from any thread.
class RecordingFeedback final : public RunFeedback {
 public:
  void displayError(const std::string& message) override {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
  }
  // Called before each field is shown, on the thread that shows it: a test makes it throw.
  std::function<void(WindowField)> beforeShowField;
  void showField(WindowField field, const std::string& text) override {
    if (beforeShowField) beforeShowField(field);
    std::lock_guard lock(m_mutex);
    m_fields.emplace_back(field, text);
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
  }
  std::vector<std::pair<WindowField, std::string>> fields() const {
    std::lock_guard lock(m_mutex);
    return m_fields;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_messages;
  std::vector<std::pair<WindowField, std::string>> m_fields;
};

// A catalogue entry searched for `core` in the reads `strands` names.
inline MutationPtr entry(const std::string& name, const std::string& core, const std::string& strands = "R1R2") {
  auto mutation = std::make_shared<Mutation>();
  mutation->name = name;
  mutation->seq = mutation->coreSeq = core;
  mutation->seqContainsWildCard = mutation->coreSeqContainsWildCard = containsWildCard(core);
  mutation->strandRequiredToRead = strands;
  return mutation;
}

inline MutDomainPtr domain(const std::string& name, std::vector<MutationPtr> entries, bool stopSearch = false,
                           const std::string& type = "SomaticDNA") {
  auto result = std::make_shared<MutDomain>();
  result->name = name;
  result->type = type;
  result->mutationMutAr = std::move(entries);
  result->canStopSearchIfMatched = stopSearch;
  return result;
}

// One FASTQ record as it stands in its file.
struct FastqRecord {
  std::string nameLine;  // with its "@"
  std::string seq;
  std::string qual;
};

inline std::string fastqText(const std::vector<FastqRecord>& records) {
  std::string text;
  for (const FastqRecord& record : records) text += record.nameLine + "\n" + record.seq + "\n+\n" + record.qual + "\n";
  return text;
}

// Read 2 as the sequencer writes it for a read-1-oriented sequence: reverse complement.
inline std::string asRead2(std::string seq) {
  std::string reversed(seq.rbegin(), seq.rend());
  for (char& c : reversed) c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'C' ? 'G' : c == 'G' ? 'C' : c;
  return reversed;
}

// The two input copies of one patient in a temporary folder, and a run over them.
class ScanFixture {
 public:
  explicit ScanFixture(MutDomainList mutDomains, platform::WorkerPool& workers = platform::WorkerPool::shared())
      : catalogue(std::move(mutDomains)), routine(feedback, settings) {
    patient.copyPaths = {read1Path().string(), read2Path().string()};
    patient.workers = &workers;
    startRecord();
  }

  std::filesystem::path read1Path() const { return dir / "_P1_S3_L001_R1_001.fastq"; }
  std::filesystem::path read2Path() const { return dir / "_P1_S3_L001_R2_001.fastq"; }
  std::filesystem::path unassignedPath() const { return dir / "_P1_S3_L001.failedToBeAssignedReads"; }

  void writeInputs(const std::string& read1, const std::string& read2) const {
    writeFile(read1Path(), read1);
    writeFile(read2Path(), read2);
  }

  // Pairs given in read-1 orientation; read 2 is written as its reverse complement.
  void writePairs(const std::vector<std::pair<std::string, std::string>>& pairs) const {
    std::vector<FastqRecord> read1;
    std::vector<FastqRecord> read2;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const std::string name = "@r" + std::to_string(i);
      read1.push_back({name + " 1:N:0:1", pairs[i].first, std::string(pairs[i].first.size(), 'I')});
      read2.push_back({name + " 2:N:0:1", asRead2(pairs[i].second), std::string(pairs[i].second.size(), 'I')});
    }
    writeInputs(fastqText(read1), fastqText(read2));
  }

  // A fresh record from the catalogue, as a job makes one for every patient.
  void startRecord() {
    m_record = SummaryForEachPatient::initWithMutDomains(catalogue);
    patient.record = m_record.get();
  }
  // Scans, calls, summarises and cleans up with the settings the store holds now, as a job
  // takes them when it starts.
  bool execute() {
    settings = test::runSettingsOf(preferences);
    return routine.execute(patient);
  }
  // Scans, then names the unassigned-reads file whatever the outcome, so that a test can read
  // what the scan wrote; a run names it only when it succeeded and keeps it, and writes it only
  // when it is to keep it.
  bool scan() {
    settings.leaveFileForFailedToBeAssignedReads = true;
    const bool scanned = routine.prepareSeqR1andR2andCallPickupMatches(patient);
    routine.nameUnassignedReads();
    return scanned;
  }
  SummaryForEachPatient& record() { return *m_record; }
  std::int64_t match(std::size_t domainIndex, std::size_t entryIndex) {
    return record().mutDomains[domainIndex]->mutationMutAr[entryIndex]->match;
  }

  MutDomainList catalogue;
  TempDir dir{"tavlo-scan"};
  RecordingFeedback feedback;
  platform::PreferencesStore preferences = platform::PreferencesStore::standardUserDefaults();
  RunSettings settings;
  PatientScan patient;
  MainRoutine routine;

 private:
  SummaryForEachPatientPtr m_record;
};

}  // namespace tavlo::test
