#pragma once

#include <cstddef>

namespace tavlo::platform {

// Copies `size` bytes with stores that go to memory past this processor's caches, where the
// processor has them (SSE2), and makes them visible to other threads before it returns, like a
// plain copy. For bytes another processor reads next: an inflater's output, read by the scan.
// Left in the writer's cache, every line the reader takes is fetched out of it while the
// writer works, which slowed an inflater by a fifth.
void copyBypassingCache(unsigned char* to, const unsigned char* from, std::size_t size);

}  // namespace tavlo::platform
