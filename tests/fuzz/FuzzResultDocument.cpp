#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calling/ResultArchiveCoding.h"
#include "calling/SummaryForEachPatient.h"

// Any bytes go to the result document reader. It must refuse them with a reason or accept
// them; what it accepts must archive again and read back, and copy through the in-memory archive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavlo::MainMutDictionary root;
  std::string message;
  if (!tavlo::unarchiveObjectWithData(std::span(data, size), root, message)) {
    if (message.empty()) __builtin_trap();  // a refusal without a reason
    return 0;
  }
  std::vector<std::uint8_t> bytes;
  if (!tavlo::archivedDataWithRootObject(root, bytes, message)) return 0;  // e.g. a text holding NUL
  tavlo::MainMutDictionary again;
  if (!tavlo::unarchiveObjectWithData(bytes, again, message)) __builtin_trap();  // its own archive unreadable
  if (root.summaryForEachPatientMutAr && !root.summaryForEachPatientMutAr->empty()) {
    tavlo::SummaryForEachPatientPtr copy = root.summaryForEachPatientMutAr->front()->copyWithZone();
    if (copy->mutDomains.size() != root.summaryForEachPatientMutAr->front()->mutDomains.size()) __builtin_trap();
  }
  return 0;
}
