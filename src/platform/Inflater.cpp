#include "platform/Inflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavlo::platform {

std::unique_ptr<Inflater> makeZlibInflater();
#ifdef TAVLO_HAVE_ISAL
std::unique_ptr<Inflater> makeIsalInflater();
#endif

namespace {

// 1 MiB in and out: few calls on multi-gigabyte inputs, light enough for two at once.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};
constexpr unsigned char kDeflateMethod = 8;
// Header flags; the three highest bits are reserved and must be clear.
constexpr unsigned char kHeaderCrcFlag = 0x02, kExtraFlag = 0x04, kNameFlag = 0x08, kCommentFlag = 0x10;
constexpr unsigned char kReservedFlags = 0xe0;

// The input bytes not yet used, refilled behind what is left.
class InputWindow {
 public:
  explicit InputWindow(const InflateSource& source) : m_source(source), m_buffer(kBufferSize) {}

  std::span<const unsigned char>& pending() { return m_pending; }
  bool ended() const { return m_ended; }
  bool full() const { return m_pending.size() == m_buffer.size(); }

  // Moves the pending bytes to the front and reads after them; false when the source fails.
  bool readMore() {
    const std::size_t kept = m_pending.size();
    if (kept > 0) std::memmove(m_buffer.data(), m_pending.data(), kept);
    const std::ptrdiff_t n = m_source(std::span(m_buffer).subspan(kept));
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
  const InflateSource& m_source;
  std::vector<unsigned char> m_buffer;
  std::span<const unsigned char> m_pending;
  bool m_ended = false;
};

std::uint32_t littleEndian(const unsigned char* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// A member's header, read and checked field by field; the CRC covers every byte read.
class HeaderReader {
 public:
  explicit HeaderReader(InputWindow& input) : m_input(input) {}

  // Whether the extra field holds BGZF's "BC" subfield (two bytes of block size).
  bool bgzf() const { return m_bgzf; }

  InflateOutcome read() {
    unsigned char fixed[10];
    if (const auto outcome = take(fixed, sizeof fixed); outcome != InflateOutcome::complete) return outcome;
    const unsigned char flags = fixed[3];
    if (fixed[2] != kDeflateMethod || (flags & kReservedFlags) != 0) return InflateOutcome::damaged;
    if (flags & kExtraFlag) {
      unsigned char length[2];
      if (const auto outcome = take(length, 2); outcome != InflateOutcome::complete) return outcome;
      std::vector<unsigned char> extra(littleEndian(length, 2));
      if (const auto outcome = take(extra.data(), extra.size()); outcome != InflateOutcome::complete) return outcome;
      for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint32_t subfieldLength = littleEndian(&extra[at + 2], 2);
        if (extra[at] == 'B' && extra[at + 1] == 'C' && subfieldLength == 2) m_bgzf = true;
        at += 4 + subfieldLength;
      }
    }
    for (const unsigned char textFlag : {kNameFlag, kCommentFlag}) {
      if ((flags & textFlag) == 0) continue;
      for (unsigned char c = 1; c != 0;)  // up to and with its terminating zero byte
        if (const auto outcome = take(&c, 1); outcome != InflateOutcome::complete) return outcome;
    }
    if (flags & kHeaderCrcFlag) {
      const std::uint32_t expected = m_crc & 0xffff;
      unsigned char stored[2];
      if (const auto outcome = take(stored, 2); outcome != InflateOutcome::complete) return outcome;
      if (littleEndian(stored, 2) != expected) return InflateOutcome::damaged;
    }
    return InflateOutcome::complete;
  }

 private:
  InflateOutcome take(unsigned char* bytes, std::size_t count) {
    const InflateOutcome outcome = m_input.take(bytes, count);
    if (outcome == InflateOutcome::complete)
      m_crc = static_cast<std::uint32_t>(crc32(m_crc, bytes, static_cast<uInt>(count)));
    return outcome;
  }

  InputWindow& m_input;
  std::uint32_t m_crc = 0;
  bool m_bgzf = false;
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
  explicit OutputBuffer(const InflateSink& sink) : m_sink(sink), m_bytes(kBufferSize) {}

  std::span<unsigned char> room() override { return std::span(m_bytes).subspan(m_filled); }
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
  std::vector<unsigned char> m_bytes;
  std::size_t m_filled = 0;
};

// One member from its first byte; the input then starts after it.
InflateOutcome inflateMember(Inflater& inflater, InputWindow& input, InflateTarget& output, bool first,
                             MembersSeen& seen) {
  HeaderReader header(input);
  if (const auto outcome = header.read(); outcome != InflateOutcome::complete) return outcome;
  if (first) seen.bgzf = header.bgzf();
  seen.lastMemberEmpty = true;
  inflater.beginMember();
  for (;;) {
    std::span<unsigned char> room = output.room();
    const std::size_t roomSize = room.size();
    const Inflater::Step step = inflater.inflate(input.pending(), room);
    const std::size_t produced = roomSize - room.size();
    if (produced > 0) seen.lastMemberEmpty = false;
    if (!output.filled(produced)) return InflateOutcome::stopped;
    switch (step) {
      case Inflater::Step::ended: return InflateOutcome::complete;
      case Inflater::Step::damaged: return InflateOutcome::damaged;
      case Inflater::Step::outputFull: break;
      case Inflater::Step::needsInput:
        if (input.ended()) return InflateOutcome::cutShort;
        if (input.full()) return InflateOutcome::damaged;  // no decoder needs a whole buffer unused
        if (!input.readMore()) return InflateOutcome::stopped;
        break;
    }
  }
}

// Every member in turn, into `output`.
InflateOutcome inflateEveryMember(Inflater& inflater, InputWindow& input, InflateTarget& output) {
  MembersSeen seen;
  for (bool first = true;; first = false) {
    // Between members: the data ends here, or the next bytes begin another member.
    while (input.pending().size() < sizeof kGzipMagic && !input.ended())
      if (!input.readMore()) return InflateOutcome::stopped;
    const std::span<const unsigned char> head =
        input.pending().first(std::min(input.pending().size(), sizeof kGzipMagic));
    if (head.empty()) {
      if (first) return InflateOutcome::notGzipData;
      // A BGZF file cut at a block boundary inflates whole: only its end-of-file block shows
      // that nothing is missing.
      return seen.bgzf && !seen.lastMemberEmpty ? InflateOutcome::cutShort : InflateOutcome::complete;
    }
    // No member begins here: no gzip data at all, or bytes after the last member that are none.
    if (std::memcmp(head.data(), kGzipMagic, head.size()) != 0) return InflateOutcome::notGzipData;
    const InflateOutcome member = inflateMember(inflater, input, output, first, seen);
    if (member != InflateOutcome::complete) return member;
  }
}

}  // namespace

std::vector<InflateEngine> availableInflateEngines() {
#ifdef TAVLO_HAVE_ISAL
  return {InflateEngine::isal, InflateEngine::zlib};
#else
  return {InflateEngine::zlib};
#endif
}

InflateEngine preferredInflateEngine() { return availableInflateEngines().front(); }

std::unique_ptr<Inflater> makeInflater(InflateEngine engine) {
#ifdef TAVLO_HAVE_ISAL
  if (engine == InflateEngine::isal) return makeIsalInflater();
#endif
  (void)engine;  // a build without ISA-L inflates everything with zlib
  return makeZlibInflater();
}

InflateOutcome inflateGzipMembers(Inflater& inflater, const InflateSource& source, const InflateSink& sink) {
  InputWindow input(source);
  OutputBuffer output(sink);
  const InflateOutcome outcome = inflateEveryMember(inflater, input, output);
  // What was inflated before a failure goes out too, as it would have member by member.
  if (!output.flush() && outcome == InflateOutcome::complete) return InflateOutcome::stopped;
  return outcome;
}

InflateOutcome inflateGzipMembers(Inflater& inflater, const InflateSource& source, InflateTarget& target) {
  InputWindow input(source);
  return inflateEveryMember(inflater, input, target);
}

}  // namespace tavlo::platform
