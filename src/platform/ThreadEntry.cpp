#include "platform/ThreadEntry.h"

namespace tavlo::platform {

void runAtThreadEntry(const std::function<void()>& task, const TaskFailureHandler& onFailure) noexcept {
  try {
    task();
  } catch (...) {  // std::current_exception() takes no memory: it shares the exception being handled
    onFailure(std::current_exception());
  }
}

}  // namespace tavlo::platform
