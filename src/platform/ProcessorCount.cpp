#include "platform/ProcessorCount.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace tavlo::platform {

std::size_t usableProcessorCount() {
  // A set for up to 1024 processors first; larger machines need a larger one.
  for (int processors = CPU_SETSIZE; processors <= (1 << 16); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, set);
    const bool read = sched_getaffinity(0, size, set) == 0;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<std::size_t>(std::max(1, count));
    if (errno != EINVAL) break;  // EINVAL: the kernel's mask is larger than this set
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tavlo::platform
