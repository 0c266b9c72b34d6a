#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "document/TavloDocument.h"

namespace tavlo::cli {

// SIGINT and SIGTERM during an analysis. From construction on, both are blocked in the thread
// that makes the watcher and in every thread started after it, and a thread of the watcher's
// own takes them: it records the first one and calls the handler. Make it before any other
// thread starts, so that no thread is ended by the signal's default action.
class InterruptWatcher {
 public:
  InterruptWatcher();
  ~InterruptWatcher();
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

  // `handler` runs on the watcher's thread when a signal comes, or at once when one came
  // before it was given.
  void onInterrupt(std::function<void()> handler);
  // The first signal taken, 0 while none came.
  int signalReceived() const { return m_signal.load(); }
  // Blocks the calling thread until a signal has come.
  void waitForSignal() const { m_signal.wait(0); }
  // A descriptor that becomes readable once a signal has come, and stays so: a thread that
  // waits in poll() for something else adds it to be woken by the signal too. -1 when it
  // could not be made.
  int signalledFd() const { return m_signalledFd; }

 private:
  void watch();

  int m_signalFd = -1;
  int m_stopFd = -1;
  int m_signalledFd = -1;
  std::atomic<int> m_signal{0};
  std::mutex m_mutex;
  std::function<void()> m_handler;
  std::thread m_thread;
};

// The one line said when a run was interrupted; the exit status is 128 plus the signal number.
int reportInterrupted(int signal);

// Test hook: TAVLO_TEST_HOLD_AT=copyBlock or scanBatch holds the analysis at every checkpoint of
// that kind, after saying "tavlo-cli: held at <kind>" once on standard error, until a signal has
// come. A test can so interrupt a run at a known point without depending on timing.
void holdAtCheckpointForTests(TavloDocument& document, std::string_view kind, InterruptWatcher& watcher);

}  // namespace tavlo::cli
