/*
 * Takes SIGINT and SIGTERM on a thread of its own, so that an analysis can be stopped in an
 * orderly way. The constructor blocks the signals, opens the descriptors and starts watch(), which
 * records the first signal in m_signal, wakes those who wait and calls the handler. The handler is
 * shared between threads under m_mutex. The destructor wakes the thread through m_stopFd before it
 * closes the descriptors.
 */
#include "CliInterrupt.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <string>

namespace tavlo::cli {

namespace {

sigset_t interruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

std::string_view checkpointName(platform::Checkpoint checkpoint) {
  return checkpoint == platform::Checkpoint::copyBlock ? "copyBlock" : "scanBatch";
}

}  // namespace

InterruptWatcher::InterruptWatcher() {
  const sigset_t signals = interruptSignals();
  // Must come before the thread starts, which inherits this mask; a signalfd also receives only
  // signals that are not delivered in the ordinary way.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  m_signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
  m_stopFd = ::eventfd(0, EFD_CLOEXEC);
  m_signalledFd = ::eventfd(0, EFD_CLOEXEC);
  // Without them the signals stay blocked and are taken when the analysis has ended.
  if (m_signalFd >= 0 && m_stopFd >= 0) m_thread = std::thread([this] { watch(); });
}

InterruptWatcher::~InterruptWatcher() {
  if (m_thread.joinable()) {
    const std::uint64_t one = 1;
    // The write makes m_stopFd readable and so ends the endless poll(); the join comes before the
    // closes because the thread still uses the descriptors.
    if (::write(m_stopFd, &one, sizeof one) == sizeof one) m_thread.join();
    else m_thread.detach();
  }
  if (m_signalFd >= 0) ::close(m_signalFd);
  if (m_stopFd >= 0) ::close(m_stopFd);
  if (m_signalledFd >= 0) ::close(m_signalledFd);
}

void InterruptWatcher::watch() {
  for (;;) {
    pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stopping goes first: when both descriptors are ready, the signal is left unread.
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (::read(m_signalFd, &info, sizeof info) != sizeof info) continue;
    int none = 0;
    // Later signals are read and dropped: after SIGINT (2), a SIGTERM (15) leaves m_signal at 2.
    if (!m_signal.compare_exchange_strong(none, static_cast<int>(info.ssi_signo))) continue;  // the first counts
    m_signal.notify_all();
    const std::uint64_t one = 1;
    if (m_signalledFd >= 0) static_cast<void>(::write(m_signalledFd, &one, sizeof one));
    std::lock_guard lock(m_mutex);
    // Runs with m_mutex held, so a handler must not call onInterrupt, which would lock it again.
    if (m_handler) m_handler();
  }
}

void InterruptWatcher::onInterrupt(std::function<void()> handler) {
  std::lock_guard lock(m_mutex);
  m_handler = std::move(handler);
  if (m_signal.load() != 0 && m_handler) m_handler();
}

int reportInterrupted(int signal) {
  std::cerr << "The analysis was interrupted; nothing was saved.\n";
  // SIGINT, number 2, gives 130.
  return 128 + signal;
}

void holdAtCheckpointForTests(TavloDocument& document, std::string_view kind, InterruptWatcher& watcher) {
  auto said = std::make_shared<std::atomic<bool>>(false);
  JobHooks hooks;
  // The watcher is held by reference and must outlive the hooks; copies of the hook share `said`,
  // so the line appears once. After a signal, waitForSignal returns at once and later checkpoints
  // pass.
  hooks.atCheckpoint = [kind = std::string(kind), said, &watcher](platform::Checkpoint checkpoint) {
    if (checkpointName(checkpoint) != kind) return;
    if (!said->exchange(true)) std::cerr << "tavlo-cli: held at " + kind + "\n" << std::flush;
    watcher.waitForSignal();
  };
  document.setJobHooks(std::move(hooks));
}

}  // namespace tavlo::cli
