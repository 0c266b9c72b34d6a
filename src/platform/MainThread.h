#pragma once

#include <functional>

namespace tavlo::platform {

// The thread that owns the window. Actions handed over from one thread run there in the
// order handed over; handing over never waits.
class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual void post(std::function<void()> action) = 0;
  virtual bool isCurrent() const = 0;

  // Runs the action at once on the main thread, else hands it over.
  void perform(std::function<void()> action) {
    if (isCurrent()) action();
    else post(std::move(action));
  }
};

}  // namespace tavlo::platform
