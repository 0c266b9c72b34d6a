#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tavlo::platform {

// The processors a run may compute on, taken and given back by the threads that compute. A
// thread that feeds the others (an input's inflater) goes first: a processor given back goes
// to such a thread if one waits, so that those it feeds never run dry while it waits behind
// them. The others take one only while no feeder waits.
class ProcessorSlots {
 public:
  explicit ProcessorSlots(std::size_t count) : m_free(count) {}
  ProcessorSlots(const ProcessorSlots&) = delete;
  ProcessorSlots& operator=(const ProcessorSlots&) = delete;

  void acquireForFeeder();
  void acquire();
  void release();
  // Whether acquire() would not wait now.
  bool available() const;
  // The threads waiting for a processor.
  std::size_t waiting() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_feederMayTake;
  std::condition_variable m_otherMayTake;
  std::size_t m_free;
  std::size_t m_feedersWaiting = 0;
  std::size_t m_othersWaiting = 0;
};

}  // namespace tavlo::platform
