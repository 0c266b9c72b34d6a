#include "platform/Inflater.h"

#include "platform/GzipMembers.h"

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

constexpr unsigned char kDeflateMethod = 8;
// Header flags; the three highest bits are reserved and must be clear.
constexpr unsigned char kHeaderCrcFlag = 0x02, kExtraFlag = 0x04, kNameFlag = 0x08, kCommentFlag = 0x10;
constexpr unsigned char kReservedFlags = 0xe0;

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

}  // namespace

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

InflateOutcome inflateEveryMember(Inflater& inflater, InputWindow& input, InflateTarget& output, MembersSeen seen,
                                  bool first) {
  for (;; first = false) {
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

bool InflateTarget::put(std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const std::span<unsigned char> into = room();
    const std::size_t piece = std::min(into.size(), bytes.size());
    std::memcpy(into.data(), bytes.data(), piece);
    if (!filled(piece)) return false;
    bytes = bytes.subspan(piece);
  }
  return true;
}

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
