#include "scan/CoreIndex.h"

#include <algorithm>
#include <cstring>

#include "catalogue/WildCard.h"

namespace tavlo {

namespace {

constexpr std::uint8_t kNotPackable = 4;

// Two bits for each upper-case plain base; every other byte (lower case too, since plain
// cores compare byte for byte) breaks a packed prefix.
constexpr std::array<std::uint8_t, 256> makeBaseCodes() {
  std::array<std::uint8_t, 256> codes{};
  codes.fill(kNotPackable);
  codes['A'] = 0;
  codes['C'] = 1;
  codes['G'] = 2;
  codes['T'] = 3;
  return codes;
}

constexpr std::array<std::uint8_t, 256> kBaseCodes = makeBaseCodes();

std::uint8_t baseCode(char c) { return kBaseCodes[static_cast<unsigned char>(c)]; }

}  // namespace

CoreIndex::CoreIndex(std::vector<Core> cores)
    : m_cores(std::move(cores)),
      m_method(m_cores.size()),
      m_initialStart(m_cores.size(), kNotSearched),
      m_prefixPresent(kPrefixCount / 64, 0),
      m_prefixFirst(kPrefixCount + 1, 0),
      m_shiftAndSlot(m_cores.size(), 0) {
  std::vector<std::uint32_t> prefixOfCore(m_cores.size(), 0);
  for (std::uint32_t id = 0; id < m_cores.size(); ++id) {
    const Core& core = m_cores[id];
    if (core.wildCard && !core.text.empty()) {
      if (core.text.size() <= 64) {
        m_method[id] = Method::shiftAnd;
        m_shiftAndSlot[id] = static_cast<std::uint32_t>(m_shiftAndMasks.size());
        auto& masks = m_shiftAndMasks.emplace_back();
        masks.fill(0);
        for (std::size_t i = 0; i < core.text.size(); ++i)
          for (unsigned c = 0; c < 256; ++c)
            if (baseMatchesWithWildCard(static_cast<char>(c), core.text[i])) masks[c] |= std::uint64_t{1} << i;
      } else {
        m_method[id] = Method::wildCardScan;
      }
      continue;
    }
    // An empty core is found at 0 by either rule, which the exact search gives.
    const bool packable = core.text.size() >= kPrefixLength &&
                          std::all_of(core.text.begin(), core.text.begin() + kPrefixLength,
                                      [](char c) { return baseCode(c) != kNotPackable; });
    if (!packable) {
      m_method[id] = Method::exact;
      continue;
    }
    m_method[id] = Method::packed;
    m_initialStart[id] = kNotFound;
    std::uint32_t prefix = 0;
    for (int i = 0; i < kPrefixLength; ++i) prefix = (prefix << 2) | baseCode(core.text[static_cast<std::size_t>(i)]);
    prefixOfCore[id] = prefix;
    m_prefixPresent[prefix / 64] |= std::uint64_t{1} << (prefix % 64);
    ++m_prefixFirst[prefix + 1];
  }
  for (std::uint32_t k = 0; k < kPrefixCount; ++k) m_prefixFirst[k + 1] += m_prefixFirst[k];
  m_prefixCores.resize(m_prefixFirst[kPrefixCount]);
  std::vector<std::uint32_t> filled(m_prefixFirst.begin(), m_prefixFirst.end() - 1);
  for (std::uint32_t id = 0; id < m_cores.size(); ++id)
    if (m_method[id] == Method::packed) m_prefixCores[filled[prefixOfCore[id]]++] = id;
}

void CoreIndex::scanPacked(std::string_view read, std::ptrdiff_t* start) const {
  constexpr std::uint32_t kMask = kPrefixCount - 1;
  std::uint32_t prefix = 0;
  int packedBases = 0;  // how many of the last kPrefixLength bytes were packable, capped
  for (std::size_t end = 0; end < read.size(); ++end) {
    const std::uint8_t code = baseCode(read[end]);
    if (code == kNotPackable) {
      packedBases = 0;
      continue;
    }
    prefix = ((prefix << 2) | code) & kMask;
    if (packedBases < kPrefixLength) ++packedBases;
    if (packedBases < kPrefixLength) continue;
    if (((m_prefixPresent[prefix / 64] >> (prefix % 64)) & 1u) == 0) continue;
    const std::size_t at = end + 1 - kPrefixLength;
    for (std::uint32_t k = m_prefixFirst[prefix]; k < m_prefixFirst[prefix + 1]; ++k) {
      const std::uint32_t id = m_prefixCores[k];
      if (start[id] != kNotFound) continue;  // an earlier occurrence stands
      const std::string& text = m_cores[id].text;
      if (at + text.size() > read.size()) continue;
      if (std::memcmp(read.data() + at + kPrefixLength, text.data() + kPrefixLength, text.size() - kPrefixLength) == 0)
        start[id] = static_cast<std::ptrdiff_t>(at);
    }
  }
}

std::ptrdiff_t CoreIndex::searchOne(std::uint32_t id, std::string_view read) const {
  const std::string& text = m_cores[id].text;
  switch (m_method[id]) {
    case Method::packed:
    case Method::exact: {
      const std::size_t at = read.find(text);
      return at == std::string_view::npos ? kNotFound : static_cast<std::ptrdiff_t>(at);
    }
    case Method::shiftAnd: {
      // Bit i of `state` is set when the last i + 1 read characters fit the core's first
      // i + 1: the first time the top bit is set, the earliest occurrence ends there.
      const auto& masks = m_shiftAndMasks[m_shiftAndSlot[id]];
      const std::uint64_t top = std::uint64_t{1} << (text.size() - 1);
      std::uint64_t state = 0;
      for (std::size_t end = 0; end < read.size(); ++end) {
        state = ((state << 1) | 1u) & masks[static_cast<unsigned char>(read[end])];
        if (state & top) return static_cast<std::ptrdiff_t>(end + 1 - text.size());
      }
      return kNotFound;
    }
    case Method::wildCardScan: {
      const auto at = findSeqWithWildCard(read, text);
      return at ? static_cast<std::ptrdiff_t>(*at) : kNotFound;
    }
  }
  return kNotFound;
}

CoreIndex::Occurrences::Occurrences(const CoreIndex& index) : m_index(&index), m_start(index.coreCount()) {}

void CoreIndex::Occurrences::reset(std::string_view read) {
  m_read = read;
  m_packedScanDone = false;
}

std::ptrdiff_t CoreIndex::Occurrences::firstOccurrence(std::uint32_t id) {
  if (!m_packedScanDone) {
    std::copy(m_index->m_initialStart.begin(), m_index->m_initialStart.end(), m_start.begin());
    if (!m_index->m_prefixCores.empty()) m_index->scanPacked(m_read, m_start.data());
    m_packedScanDone = true;
  }
  std::ptrdiff_t& start = m_start[id];
  if (start == kNotSearched) start = m_index->searchOne(id, m_read);
  return start;
}

}  // namespace tavlo
