/*
 * Turns a queued task into a blocking call, which would deadlock if made from the queue's own
 * thread.
 */
#include "platform/SerialQueue.h"

#include <future>

namespace tavlo::platform {

void SerialQueue::sync(const std::function<void()>& task) {
  std::promise<void> done;
  async([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace tavlo::platform
