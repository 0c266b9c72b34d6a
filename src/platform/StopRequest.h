#pragma once

#include <functional>
#include <memory>
#include <stop_token>

namespace tavlo::platform {

// The points at which a long job looks whether it is to stop.
enum class Checkpoint {
  copyBlock,  // before each block of an input copy
  scanBatch,  // before each batch of a scan
};

// A job's stop request as its steps see it; copied into each step. A default one never stops.
class StopRequest {
 public:
  using Observer = std::function<void(Checkpoint)>;

  StopRequest() = default;
  // `observer`, when given, is called at every checkpoint on the job's own thread, before the
  // request is looked at: tests hold a job there.
  StopRequest(std::stop_token token, Observer observer)
      : m_token(std::move(token)),
        m_observer(observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr) {}

  // Called at a checkpoint: true when the job is to stop there.
  bool stopAt(Checkpoint checkpoint) const {
    if (m_observer) (*m_observer)(checkpoint);
    return m_token.stop_requested();
  }
  // Whether a stop has been asked for, without being a checkpoint.
  bool stopRequested() const { return m_token.stop_requested(); }

 private:
  std::stop_token m_token;
  std::shared_ptr<const Observer> m_observer;
};

}  // namespace tavlo::platform
