#pragma once

// The member loop of the gzip inflater, shared by its sequential and its parallel (BGZF) form.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/BufferCache.h"
#include "platform/Inflater.h"

namespace tavlo::platform {

// 1 MiB in and out: few calls on multi-gigabyte inputs, light enough for two at once.
inline constexpr std::size_t kBufferSize = CachedBuffer::kCachedBufferBytes;
inline constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};

// The input bytes not yet used, refilled behind what is left.
class InputWindow {
 public:
  explicit InputWindow(const InflateSource& source) : m_source(&source), m_buffer(CachedBuffer::take()) {}
  // Bytes that are all there is: the input ends after them.
  explicit InputWindow(std::span<const unsigned char> bytes) : m_pending(bytes), m_ended(true) {}

  std::span<const unsigned char>& pending() { return m_pending; }
  bool ended() const { return m_ended; }
  bool full() const { return m_pending.size() == m_buffer.size(); }

  // Moves the pending bytes to the front and reads after them; false when the source fails.
  bool readMore() {
    const std::size_t kept = m_pending.size();
    if (kept > 0) std::memmove(m_buffer.data(), m_pending.data(), kept);
    const std::ptrdiff_t n = m_source == nullptr ? 0 : (*m_source)(m_buffer.bytes().subspan(kept));
    if (n < 0) return false;
    if (n == 0) m_ended = true;
    m_pending = std::span<const unsigned char>(m_buffer.data(), kept + static_cast<std::size_t>(n));
    return true;
  }

  // The next `count` bytes, read past; complete unless the data ends or the source fails.
  InflateOutcome take(unsigned char* bytes, std::size_t count) {
    while (count > 0) {
      if (m_pending.empty()) {
        if (m_ended) return InflateOutcome::cutShort;
        if (!readMore()) return InflateOutcome::stopped;
        continue;
      }
      const std::size_t n = std::min(count, m_pending.size());
      std::memcpy(bytes, m_pending.data(), n);
      m_pending = m_pending.subspan(n);
      bytes += n;
      count -= n;
    }
    return InflateOutcome::complete;
  }

 private:
  const InflateSource* m_source = nullptr;
  CachedBuffer m_buffer;  // none for bytes that are all there is
  std::span<const unsigned char> m_pending;
  bool m_ended = false;
};

// What the members read so far tell about the end of the data.
struct MembersSeen {
  bool bgzf = false;             // the first member's header marks the file as BGZF
  bool lastMemberEmpty = false;  // BGZF's end-of-file block is an empty member
};

// The inflated bytes gathered across members, handed to the sink when the buffer is full and
// at the end: a BGZF member inflates to 64 KB at most, and a sink call per member would be a
// write per member.
class OutputBuffer final : public InflateTarget {
 public:
  explicit OutputBuffer(const InflateSink& sink) : m_sink(sink), m_bytes(CachedBuffer::take()) {}

  std::span<unsigned char> room() override { return m_bytes.bytes().subspan(m_filled); }
  // False when the sink took no more.
  bool filled(std::size_t count) override {
    m_filled += count;
    return m_filled < m_bytes.size() || flush();
  }
  bool flush() {
    const std::size_t count = std::exchange(m_filled, 0);
    return count == 0 || m_sink(std::span<const unsigned char>(m_bytes.data(), count));
  }

 private:
  const InflateSink& m_sink;
  CachedBuffer m_bytes;
  std::size_t m_filled = 0;
};

// One member from its first byte (its header and its deflate data); the input then starts
// after it. The first member's header says whether the data is BGZF.
InflateOutcome inflateMember(Inflater& inflater, InputWindow& input, InflateTarget& output, bool first,
                             MembersSeen& seen);
// Every member in turn from the input's next byte, into `output`, and what ends them; `seen` and
// `first` tell of the members before, when the data began earlier.
InflateOutcome inflateEveryMember(Inflater& inflater, InputWindow& input, InflateTarget& output,
                                  MembersSeen seen = {}, bool first = true);

}  // namespace tavlo::platform
