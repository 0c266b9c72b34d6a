/*
 * Blocks the caller on a promise while the queue's one thread runs the task; called from that
 * thread, it would wait forever.
 */
#include "platform/SerialQueue.h"

#include <future>

namespace tavlo::platform {

void SerialQueue::sync(const std::function<void()>& task) {
  std::exception_ptr failure;
  std::promise<void> done;
  async([&] {
    runAtThreadEntry(task, [&failure](std::exception_ptr thrown) { failure = std::move(thrown); });
    done.set_value();
  });
  done.get_future().wait();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavlo::platform
