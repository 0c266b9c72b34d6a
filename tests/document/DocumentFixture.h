#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/TavloDocument.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesStore.h"
#include "scan/MainRoutine.h"
#include "support/GzipData.h"
#include "support/TempDir.h"
#include "ui/WindowController.h"
#include "ui/WindowView.h"

namespace tavlo::test {

// A window view that records what it is told, and ends a main loop when a job has finished.
class RecordingView final : public WindowView {
 public:
  explicit RecordingView(platform::MainLoop* loop = nullptr) : m_loop(loop) {}

  void runAlert(const std::string& messageText, const std::string& informativeText) override {
    alerts.emplace_back(messageText, informativeText);
  }
  void fieldTextChanged(WindowField field, const std::string& text) override {
    fields[field] = text;
    fieldHistory.emplace_back(field, text);
  }
  void errorLogAppended(const std::string& message) override { errorLog += message; }
  void errorLogWindowBroughtToFront() override { ++errorLogBroughtToFront; }
  void controlsChanged(bool analyzeButtonsEnabled, bool indicatorOn) override {
    buttonsEnabled = analyzeButtonsEnabled;
    indicator = indicatorOn;
  }
  void tableReloaded(TableId table) override { ++reloads[table]; }
  void patientSelectionChanged(const std::set<std::size_t>& rows) override { selections.push_back(rows); }
  void noticeVisibilityChanged(NoticeId notice, bool visible) override { notices[notice] = visible; }
  void popoverShown(TableId table, std::size_t row) override { popovers.emplace_back(table, row); }
  void patientProgressChanged(const PatientProgress& progress) override {
    progressHistory.push_back({progress, fieldHistory.size()});
  }
  void patientFailed(const PatientFailure& failure) override {
    failures.emplace_back(failure.patientNo, failure.reason);
    failureDetails.push_back(failure);
  }
  void jobFinished() override {
    ++jobsFinished;
    if (m_loop != nullptr) m_loop->quit();
  }

  std::vector<std::pair<std::string, std::string>> alerts;
  std::map<WindowField, std::string> fields;
  std::vector<std::pair<WindowField, std::string>> fieldHistory;
  struct ProgressSeen {
    PatientProgress progress;
    std::size_t fieldsBefore;  // how many field changes had come before it
  };
  std::vector<ProgressSeen> progressHistory;
  std::string errorLog;
  int errorLogBroughtToFront = 0;
  bool buttonsEnabled = true;
  bool indicator = false;
  std::map<TableId, int> reloads;
  std::vector<std::set<std::size_t>> selections;
  std::map<NoticeId, bool> notices;
  std::vector<std::pair<TableId, std::size_t>> popovers;
  std::vector<std::pair<std::string, std::string>> failures;  // patient number, reason
  std::vector<PatientFailure> failureDetails;
  int jobsFinished = 0;

 private:
  platform::MainLoop* m_loop;
};

// The normal and mutant cores of the small test catalogue's one somatic domain.
inline constexpr const char* kNormalCore = "CCTTGGAGCAGGTGGCGTAGGC";
inline constexpr const char* kMutantCore = "CCTTGGAGCAGATGGCGTAGGC";

// A catalogue of one somatic DNA domain, KRAS, whose entries are found in read 1.
inline void writeTestCatalogue(const std::filesystem::path& path) {
  writeFile(path,
            "// test catalogue\n"
            "*KRAS SomaticDNA\n"
            ">KRAS_normal CCTTGGAGCA TGGCGTAGGC R1 0.001 0.01 0.05 5\n"
            "AACCTTGGAGCAGGTGGCGTAGGCAA\n"
            ">KRAS_G12D CCTTGGAGCA TGGCGTAGGC R1 0.001 0.01 0.05 5\n"
            "AACCTTGGAGCAGATGGCGTAGGCAA\n"
            "//EntryEnds\n");
}

// FASTQ texts of `normal` pairs carrying the normal core and `mutant` pairs carrying the mutant
// core in read 1; `read2NamePrefix` other than "r" makes the read names disagree.
inline std::pair<std::string, std::string> fastqPairTexts(int normal, int mutant, const std::string& read2NamePrefix = "r") {
  std::string read1;
  std::string read2;
  for (int i = 0; i < normal + mutant; ++i) {
    const std::string seq = std::string("TTTT") + (i < normal ? kNormalCore : kMutantCore) + "TTTT";
    const std::string id = std::to_string(i);
    read1 += "@r" + id + " 1:N:0:1\n" + seq + "\n+\n" + std::string(seq.size(), 'I') + "\n";
    read2 += "@" + read2NamePrefix + id + " 2:N:0:1\nACGTACGTACGTACGTACGT\n+\n" + std::string(20, 'I') + "\n";
  }
  return {read1, read2};
}

// A document on a test catalogue with a recording window, driven by a main loop on this thread.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeTestCatalogue(m_catalogueDir / "catalogue.txt");
    std::string message;
    m_document = TavloDocument::create(m_loop, m_preferences, m_catalogueDir / "catalogue.txt", message);
    ASSERT_NE(m_document, nullptr) << message;
  }

  void TearDown() override {
    // Actions still handed over belong to this document; run them before it goes.
    m_loop.drainPending();
    m_document.reset();
    m_loop.drainPending();
  }

  // Opens `name` in the run folder and gives the document its window.
  bool open(const std::string& name) {
    if (!m_document->readFromURL(m_run / name, kFastqTypeName, m_view)) return false;
    m_window = &makeWindowControllers(*m_document, m_view);
    m_window->windowDidLoad();
    return true;
  }

  void writePair(const std::string& read1Name, const std::string& read2Name, int normal, int mutant) {
    auto [read1, read2] = fastqPairTexts(normal, mutant);
    writeFile(m_run / read1Name, read1);
    writeFile(m_run / read2Name, read2);
  }

  // Runs the main loop until the job started last has finished; a generous guard ends the
  // wait for a job that never does, so that the test fails instead of hanging.
  void runUntilJobFinished() {
    ++m_jobsAwaited;
    runLoopUntil([this] { return m_view.jobsFinished >= m_jobsAwaited; });
    ASSERT_GE(m_view.jobsFinished, m_jobsAwaited) << "the job did not finish";
  }

  // Runs the main loop, whose actions quit it, until `done` holds or a generous guard ends the
  // wait, then the actions still handed over.
  void runLoopUntil(const std::function<bool()>& done) {
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    bool timedOut = false;
    std::thread guard([&] {
      std::unique_lock lock(mutex);
      if (!wake.wait_for(lock, std::chrono::minutes(2), [&] { return finished; })) {
        timedOut = true;
        m_loop.quit();
      }
    });
    while (!done()) {
      m_loop.run();
      std::lock_guard lock(mutex);
      if (timedOut) break;
    }
    {
      std::lock_guard lock(mutex);
      finished = true;
    }
    wake.notify_one();
    guard.join();
    m_loop.drainPending();
  }

  DocumentResults& run() { return m_document->results(); }

  TempDir m_catalogueDir{"tavlo-catalogue"};
  TempDir m_run{"tavlo-run"};
  platform::MainLoop m_loop;
  platform::PreferencesStore m_preferences = platform::PreferencesStore::standardUserDefaults();
  RecordingView m_view{&m_loop};
  int m_jobsAwaited = 0;
  std::shared_ptr<TavloDocument> m_document;
  WindowController* m_window = nullptr;
};

}  // namespace tavlo::test
