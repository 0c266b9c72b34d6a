#pragma once

#include <cstddef>

#include "platform/GrowingFile.h"

namespace tavlo {

// A scan's two input copies while they are still being written: the scan reads each as it
// grows, and asks at the end whether both were made whole. A copy that fails late (a damaged
// gzip member, a file cut short) fails the patient with the maker's message, not the scan's.
class FollowedCopies {
 public:
  virtual ~FollowedCopies() = default;
  // 0: read 1, 1: read 2.
  virtual platform::GrowingFile& copyOfRead(std::size_t read) = 0;
  // Waits until both copies have ended; true when both are whole.
  virtual bool waitUntilMade() = 0;
  // For a scan that failed: true when it failed of itself, and then copies still being made stop
  // at their next block and are left nowhere, for nothing will read them; false when a copy
  // ended without being whole, whose failure is then the patient's, or may still do so.
  [[nodiscard]] virtual bool stopForFailedScan() = 0;
};

}  // namespace tavlo
