/*
 * Runs queued actions one at a time: post() appends under the mutex, and run() or drainPending()
 * takes the front one and calls it unlocked, so an action may itself post.
 */
#include "platform/MainLoop.h"

namespace tavlo::platform {

void MainLoop::post(std::function<void()> action) {
  {
    std::lock_guard lock(m_mutex);
    m_actions.push_back(std::move(action));
  }
  m_wake.notify_one();
}

void MainLoop::quit() {
  // Quitting is itself a queued action, so whatever was posted earlier still runs first.
  post([this] { m_quit = true; });
}

void MainLoop::run() {
  m_quit = false;
  while (!m_quit) {
    std::function<void()> action;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return !m_actions.empty(); });
      action = std::move(m_actions.front());
      m_actions.pop_front();
    }
    action();
  }
}

void MainLoop::drainPending() {
  for (;;) {
    std::function<void()> action;
    {
      std::lock_guard lock(m_mutex);
      if (m_actions.empty()) return;
      action = std::move(m_actions.front());
      m_actions.pop_front();
    }
    action();
  }
}

}  // namespace tavlo::platform
