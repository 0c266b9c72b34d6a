#pragma once

#include <cstddef>

namespace tavlo::platform {

// The processors this process may run on (its affinity mask, as `taskset` or a container
// sets it), at least 1; the machine's hardware threads where the mask cannot be read.
std::size_t usableProcessorCount();

}  // namespace tavlo::platform
