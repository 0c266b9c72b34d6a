// BGZF members inflated in parallel: every member's header gives its size, so the calling thread
// cuts the data into runs of whole members without inflating them, helpers inflate the runs, and
// the calling thread hands their output on in order, inflating itself every run no helper has
// begun. Each run is inflated member by member as the sequential inflater does it, with its
// checks; wherever the sizes given do not lead from member to member, the rest of the data is
// inflated sequentially, so the outcome is always the sequential one.

#include <algorithm>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/GzipMembers.h"
#include "platform/Inflater.h"

namespace tavlo::platform {
namespace {

// A run of about this much compressed data (a few BGZF members, some 400 KB inflated) is worth
// a task; six of them ahead keep as many helpers busy within a few megabytes.
constexpr std::size_t kRunBytes = std::size_t{64} << 10;
constexpr std::size_t kRunsAhead = 6;
constexpr std::size_t kMembersHere = 4;  // inflated here between two looks for a free helper

constexpr std::size_t kMostInflatedPerMember = std::size_t{64} << 10;  // as BGZF writes them
constexpr unsigned char kExtraFlag = 0x04;
constexpr std::size_t kFixedHeader = 10;

std::uint32_t littleEndian(const unsigned char* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// The whole size of the member that `bytes` begin, from its BGZF "BC" subfield (the first, as
// the header reader takes it); 0 when they hold too little to tell, nullopt when the member
// gives no size.
std::optional<std::size_t> bgzfMemberSize(std::span<const unsigned char> bytes) {
  if (bytes.size() < kFixedHeader + 2) return 0;
  if (bytes[0] != kGzipMagic[0] || bytes[1] != kGzipMagic[1] || (bytes[3] & kExtraFlag) == 0) return std::nullopt;
  const std::size_t extraLength = littleEndian(&bytes[kFixedHeader], 2);
  if (bytes.size() < kFixedHeader + 2 + extraLength) return 0;
  const unsigned char* extra = &bytes[kFixedHeader + 2];
  for (std::size_t at = 0; at + 4 <= extraLength;) {
    const std::uint32_t subfieldLength = littleEndian(&extra[at + 2], 2);
    if (extra[at] == 'B' && extra[at + 1] == 'C' && subfieldLength == 2 && at + 6 <= extraLength) {
      const std::size_t size = littleEndian(&extra[at + 4], 2) + std::size_t{1};
      // A header, its extra field and a trailer at least; anything less is left to the sequential inflater.
      if (size < kFixedHeader + 2 + extraLength + 8) return std::nullopt;
      return size;
    }
    at += 4 + subfieldLength;
  }
  return std::nullopt;
}

// Output that grows as it is filled: a run's inflated bytes, in a buffer that only grows, so
// that a buffer used again is written once.
class GrowingOutput final : public InflateTarget {
 public:
  GrowingOutput(std::vector<unsigned char>& bytes, std::size_t& filled) : m_bytes(bytes), m_filled(filled) {}
  std::span<unsigned char> room() override {
    if (m_filled == m_bytes.size()) m_bytes.resize(std::max(m_filled + (std::size_t{64} << 10), m_bytes.capacity()));
    return std::span(m_bytes).subspan(m_filled);
  }
  bool filled(std::size_t count) override {
    m_filled += count;
    return true;
  }

 private:
  std::vector<unsigned char>& m_bytes;
  std::size_t& m_filled;
};

// A run of whole members as cut, and what inflating it gave.
struct Run {
  std::vector<unsigned char> input;
  std::vector<std::size_t> memberEnds;  // in `input`, as the sizes give them
  bool endsData = false;                // the data ends inside its last member
  // Claimed once, by a helper or the calling thread; done under the mutex.
  std::atomic<bool> claimed{false};
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  std::vector<unsigned char> output;  // its first outputSize bytes
  std::size_t outputSize = 0;
  InflateOutcome outcome = InflateOutcome::complete;
  bool lastMemberEmpty = false;
  // The members do not end where their sizes say (or need bytes the run lacks): the sequential
  // inflater takes over from the run's first byte.
  bool sizesWrong = false;
};

// Each thread keeps an inflater per engine for the runs it inflates: making one for every run
// of a few members would cost more than some of them take.
Inflater& threadsInflater(InflateEngine engine) {
  thread_local std::unique_ptr<Inflater> inflaters[2];
  std::unique_ptr<Inflater>& inflater = inflaters[engine == InflateEngine::isal ? 0 : 1];
  if (!inflater) inflater = makeInflater(engine);
  return *inflater;
}

void inflateRun(Run& run, InflateEngine engine) noexcept {
  try {
    Inflater* const inflater = &threadsInflater(engine);
    InputWindow input(std::span<const unsigned char>(run.input));
    GrowingOutput output(run.output, run.outputSize);
    MembersSeen seen{true, false};
    for (const std::size_t end : run.memberEnds) {
      run.outcome = inflateMember(*inflater, input, output, false, seen);
      const std::size_t at = run.input.size() - input.pending().size();
      if (run.outcome == InflateOutcome::complete && at != end) run.sizesWrong = true;
      if (run.outcome == InflateOutcome::cutShort && !run.endsData) run.sizesWrong = true;
      if (run.outcome != InflateOutcome::complete || run.sizesWrong) break;
    }
    run.lastMemberEmpty = seen.lastMemberEmpty;
  } catch (...) {  // no memory for an inflater or the output: the sequential inflater tries again
    run.sizesWrong = true;
  }
  {
    const std::lock_guard lock(run.mutex);
    run.done = true;
  }
  run.doneChanged.notify_all();
}

// Claims the run for this thread and inflates it, or waits for the helper that claimed it.
void awaitRun(Run& run, InflateEngine engine) {
  if (!run.claimed.exchange(true)) {
    inflateRun(run, engine);
    return;
  }
  std::unique_lock lock(run.mutex);
  run.doneChanged.wait(lock, [&run] { return run.done; });
}

// Cuts the data into runs and hands their output on in order.
class ParallelInflate {
 public:
  ParallelInflate(InflateEngine engine, const InflateSource& source, InflateTarget& target, InflateHelpers& helpers)
      : m_engine(engine), m_source(source), m_input(source), m_target(target), m_helpers(helpers) {}

  InflateOutcome run() {
    // Only data that begins as BGZF is cut; any other is inflated as it comes.
    if (!fill(kFixedHeader + 2)) return InflateOutcome::stopped;
    const std::optional<std::size_t> first = bgzfMemberSize(m_input.pending());
    if (!first || *first == 0) return sequentialFrom({}, MembersSeen{}, true);
    MembersSeen seen{true, false};
    for (;;) {
      while (m_runs.size() < kRunsAhead && !m_cutEnded && m_helpers.free()) {
        if (!cutRun()) return InflateOutcome::stopped;
      }
      if (m_runs.empty()) {
        if (m_cutEnded) break;
        if (const InflateOutcome here = inflateHere(seen); here != InflateOutcome::complete) return here;
        continue;
      }
      Run& next = *m_runs.front();
      awaitRun(next, m_engine);
      if (next.sizesWrong) return sequentialFromRuns(seen);
      if (!m_target.put(std::span(next.output).first(next.outputSize))) return InflateOutcome::stopped;
      if (next.outcome != InflateOutcome::complete) return next.outcome;
      seen.lastMemberEmpty = next.lastMemberEmpty;
      // Done: no helper touches its buffers again, which the next runs take over.
      m_freeBuffers.push_back({std::move(next.input), std::move(next.output)});
      m_runs.pop_front();
    }
    if (m_restUncut) return sequentialFrom({}, seen, false);
    return seen.lastMemberEmpty ? InflateOutcome::complete : InflateOutcome::cutShort;
  }

 private:
  // At least `count` pending bytes unless the data ends first; false when the source fails.
  bool fill(std::size_t count) {
    while (m_input.pending().size() < count && !m_input.ended())
      if (!m_input.readMore()) return false;
    return true;
  }

  // No helper is free and every run is handed on: the next few members are inflated here,
  // straight into the target, as the sequential inflater does it. Where the data ends, or bytes
  // follow that begin no member, cutting ends as in cutRun().
  InflateOutcome inflateHere(MembersSeen& seen) {
    Inflater& inflater = threadsInflater(m_engine);
    for (std::size_t member = 0; member < kMembersHere; ++member) {
      if (!fill(sizeof kGzipMagic)) return InflateOutcome::stopped;
      const std::span<const unsigned char> head =
          m_input.pending().first(std::min(m_input.pending().size(), sizeof kGzipMagic));
      if (head.empty()) {
        m_cutEnded = true;
        break;
      }
      if (std::memcmp(head.data(), kGzipMagic, head.size()) != 0) {
        m_cutEnded = m_restUncut = true;
        break;
      }
      if (const InflateOutcome outcome = inflateMember(inflater, m_input, m_target, false, seen);
          outcome != InflateOutcome::complete)
        return outcome;
    }
    return InflateOutcome::complete;
  }

  // Cuts the next run of whole members from the input, and offers it to a helper. Where the data
  // ends, or the next bytes give no member size, cutting ends (m_cutEnded; m_restUncut when
  // bytes are left that the sequential inflater must judge). False when the source fails.
  bool cutRun() {
    auto run = std::make_shared<Run>();
    if (!m_freeBuffers.empty()) {
      run->input = std::move(m_freeBuffers.back().first);
      run->output = std::move(m_freeBuffers.back().second);
      run->input.clear();
      m_freeBuffers.pop_back();
    }
    std::size_t inflatedSize = 0;
    while (run->input.size() < kRunBytes) {
      if (!fill(kFixedHeader + 2)) return false;
      if (m_input.pending().empty()) {
        m_cutEnded = true;
        break;
      }
      std::optional<std::size_t> size = bgzfMemberSize(m_input.pending());
      if (size && *size == 0) {  // a long extra field: read on
        if (!fill(kBufferSize)) return false;
        size = bgzfMemberSize(m_input.pending());
      }
      if (!size || *size == 0) {
        m_cutEnded = m_restUncut = true;
        break;
      }
      if (!fill(*size)) return false;
      const std::size_t taken = std::min(*size, m_input.pending().size());
      const std::span<const unsigned char> member = m_input.pending().first(taken);
      run->input.insert(run->input.end(), member.begin(), member.end());
      run->memberEnds.push_back(run->input.size());
      m_input.pending() = m_input.pending().subspan(taken);
      if (taken < *size) {  // the data ends inside this member
        run->endsData = true;
        m_cutEnded = true;
        break;
      }
      inflatedSize += littleEndian(&member[taken - 4], 4);  // the trailer's length, if it is true
    }
    if (run->memberEnds.empty()) return true;
    run->output.reserve(std::min(inflatedSize, run->memberEnds.size() * kMostInflatedPerMember));
    m_runs.push_back(run);
    m_helpers.run([run, engine = m_engine] {
      if (!run->claimed.exchange(true)) inflateRun(*run, engine);
    });
    return true;
  }

  // The sequential inflater from the first run not handed on: its bytes and those of the runs
  // after it, then what the input holds, then the source.
  InflateOutcome sequentialFromRuns(MembersSeen seen) {
    std::vector<unsigned char> cut;
    for (const std::shared_ptr<Run>& run : m_runs) cut.insert(cut.end(), run->input.begin(), run->input.end());
    m_runs.clear();
    return sequentialFrom(std::move(cut), seen, false);
  }

  InflateOutcome sequentialFrom(std::vector<unsigned char> cut, MembersSeen seen, bool first) {
    // Nothing cut: the input goes on as it is, without copying what it holds (most often the
    // whole of a small patient's file).
    if (cut.empty()) {
      const std::unique_ptr<Inflater> inflater = makeInflater(m_engine);
      return inflateEveryMember(*inflater, m_input, m_target, seen, first);
    }
    cut.insert(cut.end(), m_input.pending().begin(), m_input.pending().end());
    std::size_t given = 0;
    const bool sourceEnded = m_input.ended();
    const InflateSource rest = [&](std::span<unsigned char> buffer) -> std::ptrdiff_t {
      if (given < cut.size()) {
        const std::size_t n = std::min(buffer.size(), cut.size() - given);
        std::memcpy(buffer.data(), cut.data() + given, n);
        given += n;
        return static_cast<std::ptrdiff_t>(n);
      }
      return sourceEnded ? 0 : m_source(buffer);
    };
    InputWindow input(rest);
    const std::unique_ptr<Inflater> inflater = makeInflater(m_engine);
    return inflateEveryMember(*inflater, input, m_target, seen, first);
  }

  InflateEngine m_engine;
  const InflateSource& m_source;
  InputWindow m_input;
  InflateTarget& m_target;
  InflateHelpers& m_helpers;
  std::deque<std::shared_ptr<Run>> m_runs;  // cut, not yet handed on, in order
  std::vector<std::pair<std::vector<unsigned char>, std::vector<unsigned char>>> m_freeBuffers;  // input, output
  bool m_cutEnded = false;
  bool m_restUncut = false;
};

}  // namespace

InflateOutcome inflateGzipMembersInParallel(InflateEngine engine, const InflateSource& source, InflateTarget& target,
                                            InflateHelpers& helpers) {
  return ParallelInflate(engine, source, target, helpers).run();
}

InflateOutcome inflateGzipMembersInParallel(InflateEngine engine, const InflateSource& source, const InflateSink& sink,
                                            InflateHelpers& helpers) {
  OutputBuffer output(sink);
  const InflateOutcome outcome = inflateGzipMembersInParallel(engine, source, output, helpers);
  if (!output.flush() && outcome == InflateOutcome::complete) return InflateOutcome::stopped;
  return outcome;
}

}  // namespace tavlo::platform
