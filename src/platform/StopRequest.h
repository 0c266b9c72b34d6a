#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace tavlo::platform {

// The points at which a long job looks whether it is to stop.
enum class Checkpoint {
  copyBlock,  // before each block of an input copy
  scanBatch,  // before each batch of a scan
};

// How far a job is asked to stop.
enum class StopLevel {
  none,
  afterPatient,  // the patient under way completes, later ones are skipped (cancel)
  now,           // at the next checkpoint, leaving nothing behind (close, a signal)
};

// A job's stop request as its steps see it; copied into each step. A default one never stops.
class StopRequest {
 public:
  using Observer = std::function<void(Checkpoint)>;

  StopRequest() = default;

  // Called at a checkpoint: true when the job is to stop there.
  bool stopAt(Checkpoint checkpoint) const {
    if (!m_state) return false;
    if (m_state->observer) m_state->observer(checkpoint);
    return stopRequested();
  }
  // Whether a stop now has been asked for, without being a checkpoint.
  bool stopRequested() const { return m_state && m_state->level.load() == StopLevel::now; }
  // Whether the job is to begin no further patient.
  bool skipsFurtherPatients() const { return m_state && m_state->level.load() != StopLevel::none; }

 private:
  friend class StopSource;
  struct State {
    std::atomic<StopLevel> level{StopLevel::none};
    Observer observer;  // tests only: called on the job's thread before each look
  };
  explicit StopRequest(std::shared_ptr<State> state) : m_state(std::move(state)) {}

  std::shared_ptr<State> m_state;
};

// Where a job's stop is asked for: the one way to stop it, whether by cancel, close or a signal.
// A request never lowers an earlier one.
class StopSource {
 public:
  // `observer`, when given, is called at every checkpoint on the job's own thread, before the
  // request is looked at: tests hold a job there.
  explicit StopSource(StopRequest::Observer observer = {}) : m_state(std::make_shared<StopRequest::State>()) {
    m_state->observer = std::move(observer);
  }

  void request(StopLevel level) {
    StopLevel current = m_state->level.load();
    while (current < level && !m_state->level.compare_exchange_weak(current, level)) {
    }
  }
  StopRequest stopRequest() const { return StopRequest(m_state); }

 private:
  std::shared_ptr<StopRequest::State> m_state;
};

}  // namespace tavlo::platform
