#pragma once

#include <QObject>

#include "platform/MainThread.h"

namespace tavlo::desktop {

// The core's main thread on Qt's event loop: an action handed over becomes a queued call on
// the thread that made this object. Qt delivers the queued calls posted from one thread in
// the order posted, and posting never waits. Actions still queued when it goes are dropped.
class QtMainThread final : public platform::MainThread {
 public:
  QtMainThread() = default;

  void post(std::function<void()> action) override;
  bool isCurrent() const override;

 private:
  QObject m_receiver;
};

}  // namespace tavlo::desktop
