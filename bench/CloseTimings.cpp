// One-off measurement of how long the main thread is held by a single-patient Analyze and by
// closing its document while the job copies or scans, and how long the job then takes to end.
// Usage: tavlo-close-timings READ1.fastq[.gz] [SECONDS_INTO_STAGE]   (an input of a generated run)

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "catalogue/CatalogueReader.h"
#include "document/TavloDocument.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesStore.h"
#include "platform/StopRequest.h"
#include "ui/WindowController.h"
#include "ui/WindowView.h"

namespace {

using namespace tavlo;
using Clock = std::chrono::steady_clock;

// Sends alerts and error log text to standard error and ignores every other notification, so the
// timings contain no widget work.
class SilentView final : public WindowView {
 public:
  void runAlert(const std::string& messageText, const std::string&) override { std::cerr << messageText << '\n'; }
  void fieldTextChanged(WindowField, const std::string&) override {}
  void errorLogAppended(const std::string& message) override { std::cerr << message; }
  void errorLogWindowBroughtToFront() override {}
  void controlsChanged(bool, bool) override {}
  void tableReloaded(TableId) override {}
  void patientSelectionChanged(const std::set<std::size_t>&) override {}
  void noticeVisibilityChanged(NoticeId, bool) override {}
  void popoverShown(TableId, std::size_t) override {}
  void jobFinished() override {}
};

// Tells the waiting thread when the job first reaches a checkpoint of one kind.
class StageSignal {
 public:
  explicit StageSignal(platform::Checkpoint stage) : m_stage(stage) {}
  void pass(platform::Checkpoint checkpoint) {
    // The stage is compared first, so other checkpoints leave the flag alone; the exchange then
    // lets only the first matching call go on to notify.
    if (checkpoint != m_stage || m_reached.exchange(true)) return;
    // The flag is already set, but the lock is still needed: without it the notification could
    // fall between the waiter's look at the flag and its going to sleep, and be lost.
    std::lock_guard lock(m_mutex);
    m_wake.notify_all();
  }
  // Returns at once when the stage was reached before the call, because the predicate is tested
  // before sleeping; it also absorbs spurious wake-ups.
  void wait() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_reached.load(); });
  }

 private:
  const platform::Checkpoint m_stage;
  std::atomic<bool> m_reached{false};
  std::mutex m_mutex;
  std::condition_variable m_wake;
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs one analysis with its own loop and document, closes it secondsIn after the job first
// reaches the stage, and prints three durations. The close and end times share one starting point,
// so the end time includes the close time.
int measure(const std::filesystem::path& catalogue, const std::filesystem::path& read1, platform::Checkpoint stage,
            const char* label, double secondsIn, platform::Preferences& preferences) {
  platform::MainLoop loop;
  SilentView view;
  std::string message;
  auto document = TavloDocument::create(loop, preferences, catalogue, message);
  if (!document || !document->readFromURL(read1, kFastqTypeName, view)) {
    std::cerr << message << '\n';
    return EXIT_FAILURE;
  }
  makeWindowControllers(*document, view).windowDidLoad();
  StageSignal signal(stage);
  // The hook holds a reference to signal, so signal has to stay alive for as long as the job can
  // pass checkpoints.
  document->setJobHooks({[&signal](platform::Checkpoint checkpoint) { signal.pass(checkpoint); }, {}});

  Clock::time_point start = Clock::now();
  if (!document->analyze()) return EXIT_FAILURE;
  const double analyzeMs = millisecondsSince(start);
  signal.wait();
  // Moves the close into the middle of the stage instead of its first checkpoint. The main loop is
  // not running during this wait.
  std::this_thread::sleep_for(std::chrono::duration<double>(secondsIn));

  bool ended = false;
  start = Clock::now();
  // The callback refers to locals of this function and ends the loop started below; running that
  // loop before returning keeps them alive for it.
  document->close([&] {
    ended = true;
    loop.quit();
  });
  // Done before the clock is read, so any destructor work this triggers on the main thread counts
  // as part of closing.
  document.reset();
  const double closeMs = millisecondsSince(start);
  loop.run();
  // Still counted from the start of the close: 5 ms in close() and 40 ms in the loop print as 5
  // and 45.
  const double endedMs = millisecondsSince(start);
  std::cout << label << ": analyze() returned after " << analyzeMs << " ms; close() returned after " << closeMs
            << " ms; the job had ended and cleaned up after " << endedMs << " ms" << (ended ? "" : " (not ended)")
            << '\n';
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "Usage: tavlo-close-timings READ1.fastq[.gz] [SECONDS_INTO_STAGE]\n";
    return EXIT_FAILURE;
  }
  const std::filesystem::path read1 = std::filesystem::absolute(argv[1]);
  // Without a second argument the close comes one second into the stage; atof turns text that is
  // not a number into 0, which closes as soon as the stage is signalled.
  const double secondsIn = argc > 2 ? std::atof(argv[2]) : 1.0;
  // The process id keeps simultaneous runs apart, and a file of its own keeps the measurement off
  // the user's preferences.
  const std::filesystem::path preferencesFile =
      std::filesystem::temp_directory_path() / ("tavlo-close-timings-" + std::to_string(::getpid()) + ".plist");
  platform::PreferencesStore preferences(preferencesFile);
  const std::filesystem::path catalogue = defaultCataloguePath(std::filesystem::absolute(argv[0]).parent_path());
  int status =
      measure(catalogue, read1, platform::Checkpoint::copyBlock, "close during the copy", secondsIn, preferences);
  // The scan is measured only after the copy run succeeded, so the exit status is that of the last
  // run made.
  if (status == EXIT_SUCCESS)
    status =
        measure(catalogue, read1, platform::Checkpoint::scanBatch, "close during the scan", secondsIn, preferences);
  // With an error code these removals do not throw for a file that is absent or cannot be deleted,
  // and the measured status is returned unchanged.
  std::error_code ignored;
  std::filesystem::remove(preferencesFile, ignored);
  std::filesystem::remove(preferencesFile.string() + ".lock", ignored);
  return status;
}
