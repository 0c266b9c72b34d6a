// The zlib engine of the inflater: every build has it.

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "platform/Inflater.h"

namespace tavlo::platform {
namespace {

// zlib's largest window, negative: raw deflate data; the header is read outside, the trailer here.
constexpr int kRawDeflateWindowBits = -15;

// Decodes one member at a time: beginMember, then inflate until it reports ended or damaged. zlib
// is given raw deflate data and so verifies no checksum itself; this class keeps the CRC and
// compares it and the length with the trailer.
class ZlibInflater final : public Inflater {
 public:
  ZlibInflater() {
    if (inflateInit2(&m_stream, kRawDeflateWindowBits) != Z_OK) throw std::bad_alloc();
  }
  ~ZlibInflater() override { inflateEnd(&m_stream); }
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  // Reuses zlib's allocated state for the next member. The reset also sets total_out back to zero,
  // which the length check relies on.
  void beginMember() override {
    inflateReset(&m_stream);
    m_crc = 0;
    m_deflateEnded = false;
    m_trailerSize = 0;
  }

  Step inflate(std::span<const unsigned char>& input, std::span<unsigned char>& output) override {
    if (!m_deflateEnded) {
      const Step step = inflateDeflateData(input, output);
      if (step != Step::ended) return step;
      m_deflateEnded = true;
    }
    // The trailer: the CRC and the length (modulo 2^32) of the output, little-endian.
    const std::size_t n = std::min(input.size(), sizeof m_trailer - m_trailerSize);
    std::copy_n(input.begin(), n, m_trailer + m_trailerSize);
    m_trailerSize += n;
    // Bytes after the trailer stay in input for the caller: with 5 trailer bytes already held and
    // 10 offered, 3 are taken and 7 remain.
    input = input.subspan(n);
    if (m_trailerSize < sizeof m_trailer) return Step::needsInput;
    return fieldOfTrailer(0) == m_crc && fieldOfTrailer(4) == static_cast<std::uint32_t>(m_stream.total_out)
               ? Step::ended
               : Step::damaged;
  }

 private:
  Step inflateDeflateData(std::span<const unsigned char>& input, std::span<unsigned char>& output) {
    // zlib counts in uInt, so a longer span is clamped instead of losing its high bits in the
    // cast.
    const auto inputSize = static_cast<uInt>(std::min<std::size_t>(input.size(), UINT_MAX));
    const auto outputSize = static_cast<uInt>(std::min<std::size_t>(output.size(), UINT_MAX));
    m_stream.next_in = const_cast<Bytef*>(input.data());  // zlib's interface predates const
    m_stream.avail_in = inputSize;
    m_stream.next_out = output.data();
    m_stream.avail_out = outputSize;
    const int status = ::inflate(&m_stream, Z_NO_FLUSH);
    const uInt produced = outputSize - m_stream.avail_out;
    // Must come before output is advanced, while output.data() still points at the bytes just
    // produced.
    m_crc = static_cast<std::uint32_t>(crc32(m_crc, output.data(), produced));
    input = input.subspan(inputSize - m_stream.avail_in);
    output = output.subspan(produced);
    switch (status) {
      case Z_STREAM_END: return Step::ended;
      case Z_OK:
      case Z_BUF_ERROR:  // no progress possible: it needs input or room
        // A full output takes precedence when both sides have run out, since zlib may still hold
        // data that needs room.
        return output.empty() ? Step::outputFull : Step::needsInput;
      case Z_MEM_ERROR: throw std::bad_alloc();
      default: return Step::damaged;
    }
  }

  std::uint32_t fieldOfTrailer(std::size_t at) const {
    std::uint32_t value = 0;
    // Goes from the highest byte down to the lowest: the bytes 1, 2, 0, 0 give 2 * 256 + 1 = 513.
    for (std::size_t i = at + 4; i-- > at;) value = (value << 8) | m_trailer[i];
    return value;
  }

  z_stream m_stream{};
  std::uint32_t m_crc = 0;
  bool m_deflateEnded = false;
  // Filled across calls when the input ends inside the trailer; m_trailerSize tells how much is
  // there.
  unsigned char m_trailer[8] = {};
  std::size_t m_trailerSize = 0;
};

}  // namespace

std::unique_ptr<Inflater> makeZlibInflater() { return std::make_unique<ZlibInflater>(); }

}  // namespace tavlo::platform
