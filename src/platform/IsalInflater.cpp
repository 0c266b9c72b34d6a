// The ISA-L engine of the inflater, built where the library is installed.

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>

#include "platform/Inflater.h"

namespace tavlo::platform {
namespace {

class IsalInflater final : public Inflater {
 public:
  IsalInflater() : m_state(std::make_unique<inflate_state>()) { isal_inflate_init(m_state.get()); }

  void beginMember() override {
    isal_inflate_reset(m_state.get());
    // Deflate data without a header, then the trailer, whose CRC and length it checks.
    m_state->crc_flag = ISAL_GZIP_NO_HDR_VER;
  }

  Step inflate(std::span<const unsigned char>& input, std::span<unsigned char>& output) override {
    const auto inputSize = static_cast<std::uint32_t>(std::min<std::size_t>(input.size(), UINT32_MAX));
    const auto outputSize = static_cast<std::uint32_t>(std::min<std::size_t>(output.size(), UINT32_MAX));
    m_state->next_in = const_cast<std::uint8_t*>(input.data());  // only read
    m_state->avail_in = inputSize;
    m_state->next_out = output.data();
    m_state->avail_out = outputSize;
    const int status = isal_inflate(m_state.get());
    input = input.subspan(inputSize - m_state->avail_in);
    output = output.subspan(outputSize - m_state->avail_out);
    if (status != ISAL_DECOMP_OK) return Step::damaged;
    if (m_state->block_state == ISAL_BLOCK_FINISH) return Step::ended;
    return output.empty() ? Step::outputFull : Step::needsInput;
  }

 private:
  std::unique_ptr<inflate_state> m_state;  // some 85 KB of tables and history
};

}  // namespace

std::unique_ptr<Inflater> makeIsalInflater() { return std::make_unique<IsalInflater>(); }

}  // namespace tavlo::platform
