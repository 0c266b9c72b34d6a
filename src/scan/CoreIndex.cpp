#include "scan/CoreIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "catalogue/WildCard.h"
#include "scan/WindowStarts.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavlo {

namespace {

// A, C, G and T in upper case; every other byte (lower case too, since plain cores compare byte
// for byte) breaks a window of the one pass.
constexpr std::array<bool, 256> makePlainBases() {
  std::array<bool, 256> plain{};
  for (const char base : {'A', 'C', 'G', 'T'}) plain[static_cast<unsigned char>(base)] = true;
  return plain;
}

constexpr std::array<bool, 256> kPlainBases = makePlainBases();

bool isPlainBase(char c) { return kPlainBases[static_cast<unsigned char>(c)]; }

// The plain bases and the ambiguity codes, each a class of its own for the Shift-And masks; every
// other byte is one class, which meets none of them.
constexpr std::string_view kClassLetters = "ACGTRYSWKMBDHV";
constexpr std::uint8_t kOtherCharacter = kClassLetters.size();

constexpr std::array<std::uint8_t, 256> makeCharacterClasses() {
  std::array<std::uint8_t, 256> classes{};
  classes.fill(kOtherCharacter);
  for (std::size_t k = 0; k < kClassLetters.size(); ++k)
    classes[static_cast<unsigned char>(kClassLetters[k])] = static_cast<std::uint8_t>(k);
  return classes;
}

constexpr std::array<std::uint8_t, 256> kCharacterClasses = makeCharacterClasses();

std::uint8_t characterClass(char c) { return kCharacterClasses[static_cast<unsigned char>(c)]; }

// True when `text` holds A, C, G and T only, 16 bytes at a time where the processor has SSE2.
bool plainBasesOnly(std::string_view text) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i ac = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('A')), _mm_cmpeq_epi8(x, _mm_set1_epi8('C')));
    const __m128i gt = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('G')), _mm_cmpeq_epi8(x, _mm_set1_epi8('T')));
    if (_mm_movemask_epi8(_mm_or_si128(ac, gt)) != 0xFFFF) return false;
  }
#endif
  for (; i < text.size(); ++i)
    if (!isPlainBase(text[i])) return false;
  return true;
}

std::size_t plainPrefixOf(std::string_view text) {
  return static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), isPlainBase) - text.begin());
}

// Whether `size` bytes at `a` and `b` are the same: in words that overlap at the end rather than
// byte by byte, since cores are a few dozen bytes.
bool sameBytes(const char* a, const char* b, std::size_t size) {
  if (size < sizeof(std::uint64_t)) return std::memcmp(a, b, size) == 0;
  const auto wordAt = [](const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  };
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) < size; i += sizeof(std::uint64_t))
    if (wordAt(a + i) != wordAt(b + i)) return false;
  const std::size_t last = size - sizeof(std::uint64_t);
  return wordAt(a + last) == wordAt(b + last);
}

// Bit i set when keys[i] is `key`: four comparisons in one where the processor has SSE2.
std::uint32_t offsetsWithKey(const std::array<std::uint32_t, 4>& keys, std::uint32_t key) {
#ifdef __SSE2__
  const __m128i wanted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys.data()));
  return static_cast<std::uint32_t>(
      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(wanted, _mm_set1_epi32(static_cast<int>(key))))));
#else
  std::uint32_t offsets = 0;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) offsets |= 1u << i;
  return offsets;
#endif
}

}  // namespace

CoreIndex::CoreIndex(std::vector<Core> cores)
    : m_cores(std::move(cores)),
      m_method(m_cores.size()),
      m_answer(m_cores.size(), Answer::ownSearch),
      m_searchSlot(m_cores.size(), 0) {
  std::array<bool, 256> inExpandedCores{};
  for (std::uint32_t id = 0; id < m_cores.size(); ++id) {
    const Core& core = m_cores[id];
    if (core.wildCard && !core.text.empty()) {
      if (core.text.size() <= 64 && std::all_of(core.text.begin(), core.text.end(),
                                                [](char c) { return characterClass(c) != kOtherCharacter; })) {
        m_method[id] = Method::shiftAnd;
        prepareShiftAnd(id);
      } else {
        m_method[id] = Method::wildCardScan;
      }
      if (core.inPass && addExpansions(id)) {
        m_answer[id] = Answer::onePassWithoutCodes;
        for (const char c : core.text) inExpandedCores[static_cast<unsigned char>(c)] = true;
      }
      continue;
    }
    // An empty core is found at 0 by either rule, which the exact search gives.
    const std::size_t plainPrefix = plainPrefixOf(core.text);
    if (!core.inPass && plainPrefix >= kLongKeyLength + kLongStride - 1) {
      m_method[id] = Method::windows;
      prepareWindows(id);
      continue;
    }
    if (!core.inPass || plainPrefix < kShortKeyLength || !fitTables(1, core.text.size())) {
      m_method[id] = Method::exact;
      continue;
    }
    m_method[id] = Method::packed;
    m_answer[id] = Answer::onePass;
    addPattern(id, core.text);
  }
  m_passAnswers = std::any_of(m_answer.begin(), m_answer.end(), [](Answer answer) { return answer != Answer::ownSearch; });
  // Under the character rule a read byte other than A, C, G and T meets a core character only
  // as the same byte or as a code facing a plain base, and the expansions cover the windows of
  // plain bases only: such bytes are the ones that may hide an occurrence from the pass.
  for (unsigned byte = 0; byte < 256; ++byte)
    for (unsigned c = 0; c < 256; ++c)
      if (inExpandedCores[c] && !isPlainBase(static_cast<char>(byte)) &&
          baseMatchesWithWildCard(static_cast<char>(byte), static_cast<char>(c)))
        m_breaksExpansions[byte] = true;
  // The short cores' windows are looked up as seldom as the shortest of them allows.
  std::size_t shortStride = 1;
  while (2 * shortStride <= kLongStride &&
         std::all_of(m_shortTexts.begin(), m_shortTexts.end(), [shortStride](const PatternText& text) {
           return text.plainPrefix >= kShortKeyLength + 2 * shortStride - 1;
         }))
    shortStride *= 2;
  m_long.build(kLongKeyLength, kLongStride, m_longTexts, m_patternText);
  m_short.build(kShortKeyLength, shortStride, m_shortTexts, m_patternText);
  m_longTexts = {};
  m_shortTexts = {};
}

void CoreIndex::PatternTable::build(int keyBases, std::size_t windowStride, const std::vector<PatternText>& texts,
                                    const std::string& patternText) {
  stride = windowStride;
  const std::size_t windowCount = texts.size() * stride;
  int windowBits = 0;
  while ((std::size_t{1} << windowBits) < windowCount) ++windowBits;
  int presentBits = 2 * keyBases;  // 8 bases: every key has a bit of its own
  hashed = 2 * keyBases > 16;
  // At least 32 presence bits per window keep a read window's chance hit near 1 in 32, and
  // never fewer bits than the table of 8 bases has.
  if (hashed) presentBits = std::clamp(windowBits + 5, 16, 24);
  // One or two windows to a bucket on average, so that few buckets overflow.
  const int bucketBits = std::clamp(windowBits - 1, 0, presentBits);
  presentMask = static_cast<std::uint32_t>((std::uint64_t{1} << presentBits) - 1);
  bucketMask = static_cast<std::uint32_t>((std::uint64_t{1} << bucketBits) - 1);
  present.assign((std::size_t{1} << presentBits) / 64 + 1, 0);
  buckets.clear();
  if (windowCount == 0) return;
  buckets.resize(std::size_t{1} << bucketBits);
  std::vector<std::string_view> plainTexts;
  plainTexts.reserve(texts.size());
  for (const PatternText& text : texts)
    plainTexts.push_back(std::string_view(patternText).substr(text.textStart, text.plainPrefix));
  const std::vector<std::uint32_t> windowStarts = leastSharedWindowStarts(plainTexts, keyBases, stride);
  for (std::size_t t = 0; t < texts.size(); ++t) {
    const PatternText& text = texts[t];
    for (std::uint32_t offset = windowStarts[t]; offset < windowStarts[t] + stride; ++offset) {
      const std::uint32_t key = PackedBases::keyOf(plainTexts[t].substr(offset), keyBases);
      const std::uint32_t index = indexOf(key);
      present[index / 64] |= std::uint64_t{1} << (index % 64);
      // The first free place from the key's bucket on: the places of a bucket fill in order.
      for (std::uint32_t b = index & bucketMask;; b = (b + 1) & bucketMask) {
        Bucket& bucket = buckets[b];
        const auto free = std::find(bucket.lengthAndOffset.begin(), bucket.lengthAndOffset.end(), 0u);
        if (free == bucket.lengthAndOffset.end()) continue;
        const auto place = static_cast<std::size_t>(free - bucket.lengthAndOffset.begin());
        bucket.key[place] = key;
        bucket.coreId[place] = text.coreId;
        bucket.textStart[place] = text.textStart;
        bucket.lengthAndOffset[place] = text.length << kOffsetBits | offset;
        break;
      }
    }
  }
}

void CoreIndex::addPattern(std::uint32_t coreId, std::string_view text) {
  const std::size_t plainPrefix = plainPrefixOf(text);
  const bool isLong = plainPrefix >= kLongKeyLength + kLongStride - 1;
  (isLong ? m_longTexts : m_shortTexts)
      .push_back({coreId, static_cast<std::uint32_t>(text.size()), plainPrefix,
                  static_cast<std::uint32_t>(m_patternText.size())});
  m_patternText.append(text);
}

bool CoreIndex::fitTables(std::size_t count, std::size_t length) const {
  constexpr std::size_t kMost = UINT32_MAX;
  return length <= (kMost >> kOffsetBits) && count <= (kMost - m_patternText.size()) / std::max<std::size_t>(length, 1);
}

// In a read of plain bases only, a wildcard core occurs exactly where one of the plain cores
// it stands for does: each core character stands for the plain bases it meets under the
// wildcard rule. False when the core is left to its own search.
bool CoreIndex::addExpansions(std::uint32_t coreId) {
  const std::string& text = m_cores[coreId].text;
  if (text.size() < kShortKeyLength) return false;
  std::vector<std::string> choices;
  choices.reserve(text.size());
  for (const char c : text) {
    std::string bases;
    for (const char base : {'A', 'C', 'G', 'T'})
      if (baseMatchesWithWildCard(base, c)) bases.push_back(base);
    if (bases.empty()) return true;  // N, lower case, ...: no plain read holds the core
    choices.push_back(std::move(bases));
  }
  std::size_t count = 1;
  for (const std::string& bases : choices) {
    count *= bases.size();
    if (count > kMaxExpansions) return false;
  }
  if (!fitTables(count, text.size())) return false;
  std::string expansion(text.size(), 'A');
  for (std::size_t n = 0; n < count; ++n) {
    std::size_t rest = n;  // n in the mixed radix of the choices
    for (std::size_t i = text.size(); i-- > 0;) {
      expansion[i] = choices[i][rest % choices[i].size()];
      rest /= choices[i].size();
    }
    addPattern(coreId, expansion);
  }
  return true;
}

void CoreIndex::prepareShiftAnd(std::uint32_t id) {
  const std::string& text = m_cores[id].text;
  m_searchSlot[id] = static_cast<std::uint32_t>(m_shiftAndMasks.size());
  auto& masks = m_shiftAndMasks.emplace_back();
  masks.fill(0);
  // Every byte of a class meets every core character alike; the other bytes meet none.
  for (std::size_t i = 0; i < text.size(); ++i)
    for (std::size_t k = 0; k < kClassLetters.size(); ++k)
      if (baseMatchesWithWildCard(kClassLetters[k], text[i])) masks[k] |= std::uint64_t{1} << i;
}

void CoreIndex::prepareWindows(std::uint32_t id) {
  m_searchSlot[id] = static_cast<std::uint32_t>(m_windowKeys.size());
  auto& keys = m_windowKeys.emplace_back();
  for (std::size_t offset = 0; offset < kLongStride; ++offset)
    keys[offset] = PackedBases::keyOf(std::string_view(m_cores[id].text).substr(offset), kLongKeyLength);
}

std::ptrdiff_t CoreIndex::searchWindows(std::uint32_t id, std::string_view read, const PackedBases& packed) const {
  const std::string& text = m_cores[id].text;
  const auto& keys = m_windowKeys[m_searchSlot[id]];
  // Any occurrence has one of its windows at the next multiple of kLongStride, whose bases are
  // the core's own and so plain; a key met elsewhere, by chance or over other bytes, is only
  // compared. The offsets go down, so that of two starts one position offers the earlier.
  for (std::size_t at = 0; at + kLongKeyLength <= read.size(); at += kLongStride) {
    const std::uint32_t offsets = offsetsWithKey(keys, packed.keyAtMultipleOfFour(at));
    if (offsets == 0) continue;
    for (std::size_t offset = std::min(at, kLongStride - 1) + 1; offset-- > 0;) {
      const std::size_t start = at - offset;
      if ((offsets >> offset & 1u) && start + text.size() <= read.size() &&
          sameBytes(read.data() + start, text.data(), text.size()))
        return static_cast<std::ptrdiff_t>(start);
    }
  }
  return kNotFound;
}

std::ptrdiff_t CoreIndex::searchOne(std::uint32_t id, std::string_view read) const {
  const std::string& text = m_cores[id].text;
  switch (m_method[id]) {
    case Method::packed:
    case Method::windows:  // not asked here: searchWindows answers with the packed read
    case Method::exact: {
      const std::size_t at = read.find(text);
      return at == std::string_view::npos ? kNotFound : static_cast<std::ptrdiff_t>(at);
    }
    case Method::shiftAnd: {
      // Bit i of `state` is set when the last i + 1 read characters fit the core's first
      // i + 1: the first time the top bit is set, the earliest occurrence ends there.
      const auto& masks = m_shiftAndMasks[m_searchSlot[id]];
      const std::uint64_t top = std::uint64_t{1} << (text.size() - 1);
      std::uint64_t state = 0;
      for (std::size_t end = 0; end < read.size(); ++end) {
        state = ((state << 1) | 1u) & masks[characterClass(read[end])];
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

CoreIndex::Occurrences::Occurrences(const CoreIndex& index) : m_index(&index) {}

void CoreIndex::Occurrences::reset(std::string_view read) {
  m_read = read;
  m_scanned = false;
  m_packedRead = false;
  m_codeCoresAnswered = true;
  m_found.clear();
  m_starts.clear();
}

std::uint32_t CoreIndex::placesHolding(const Bucket& bucket, std::uint32_t key) {
  std::uint32_t places = 0;
#ifdef __SSE2__
  const __m128i keys = _mm_load_si128(reinterpret_cast<const __m128i*>(bucket.key.data()));
  const __m128i free = _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(bucket.lengthAndOffset.data())),
                                       _mm_setzero_si128());
  places = static_cast<std::uint32_t>(
      _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(free, _mm_cmpeq_epi32(keys, _mm_set1_epi32(static_cast<int>(key)))))));
#else
  for (std::size_t place = 0; place < Bucket::kPlaces; ++place)
    if (bucket.lengthAndOffset[place] != 0 && bucket.key[place] == key) places |= 1u << place;
#endif
  return places;
}

void CoreIndex::Occurrences::probe(const PatternTable& table, std::uint32_t index, std::uint32_t key,
                                   std::size_t position) {
  for (std::uint32_t b = index & table.bucketMask;; b = (b + 1) & table.bucketMask) {
    const Bucket& bucket = table.buckets[b];
    for (std::uint32_t places = placesHolding(bucket, key); places != 0; places &= places - 1) {
      const auto place = static_cast<std::size_t>(std::countr_zero(places));
      const std::uint32_t offset = bucket.lengthAndOffset[place] & kOffsetMask;
      const std::uint32_t length = bucket.lengthAndOffset[place] >> kOffsetBits;
      if (position < offset) continue;
      const std::size_t start = position - offset;
      if (start + length > m_read.size()) continue;
      // A find at an earlier position stands. One at a later start can only come from this same
      // position, through a window nearer the core's start: the earlier start replaces it.
      const std::uint32_t coreId = bucket.coreId[place];
      std::ptrdiff_t* entered = m_starts.find(coreId);
      if (entered && *entered <= static_cast<std::ptrdiff_t>(start)) continue;
      if (!sameBytes(m_read.data() + start, m_index->m_patternText.data() + bucket.textStart[place], length)) continue;
      if (entered) {
        *entered = static_cast<std::ptrdiff_t>(start);
      } else {
        m_starts.enterNew(coreId, static_cast<std::ptrdiff_t>(start));
        m_found.push_back(coreId);
      }
    }
    if (bucket.lengthAndOffset.back() == 0) return;  // not full: no window went on past it
  }
}

const PackedBases& CoreIndex::Occurrences::packedRead() {
  if (!m_packedRead) m_packed.pack(m_read);
  m_packedRead = true;
  return m_packed;
}

void CoreIndex::Occurrences::scanOnce() {
  m_scanned = true;
  if (!m_index->m_passAnswers) return;  // nothing to look for
  m_codeCoresAnswered = m_index->m_short.buckets.empty() ? scanPass<false>() : scanPass<true>();
  if (m_codeCoresAnswered) return;
  // The pass's answers for the expanded cores do not hold in this read: they are searched.
  std::erase_if(m_found, [this](std::uint32_t id) {
    if (m_index->m_answer[id] != Answer::onePassWithoutCodes) return false;
    m_starts.enter(id, kNotSearched);
    return true;
  });
}

template <bool withShortKeys>
bool CoreIndex::Occurrences::scanPass() {
  packedRead();
  // Most reads: no byte breaks a window.
  if (plainBasesOnly(m_read)) {
    scanPlainBases<withShortKeys>(0, m_read.size());
    return true;
  }
  bool codeCoresAnswered = true;
  std::size_t begin = 0;
  for (std::size_t at = 0; at < m_read.size(); ++at) {
    const char byte = m_read[at];
    if (isPlainBase(byte)) continue;
    if (m_index->m_breaksExpansions[static_cast<unsigned char>(byte)]) codeCoresAnswered = false;
    scanPlainBases<withShortKeys>(begin, at);
    begin = at + 1;
  }
  scanPlainBases<withShortKeys>(begin, m_read.size());
  return codeCoresAnswered;
}

template <bool withShortKeys>
void CoreIndex::Occurrences::scanPlainBases(std::size_t begin, std::size_t end) {
  const CoreIndex& index = *m_index;
  const PatternTable& longTable = index.m_long;
  const PatternTable& shortTable = index.m_short;
  // Locals, not members: probe writes through pointers the compiler cannot tell apart from
  // them, and would have them loaded again at every window.
  const std::uint64_t* const longPresent = longTable.present.data();
  const std::uint32_t longMask = longTable.presentMask;
  const std::uint64_t* const shortPresent = shortTable.present.data();
  const std::size_t shortStride = shortTable.stride;
  const auto firstMultipleFrom = [begin](std::size_t stride) { return (begin + stride - 1) / stride * stride; };
  // The windows looked up start at multiples of the strides, the same in every stretch.
  if (!longTable.buckets.empty()) {
    for (std::size_t at = firstMultipleFrom(kLongStride); at + kLongKeyLength <= end; at += kLongStride) {
      const std::uint32_t key = m_packed.keyAtMultipleOfFour(at);
      const std::uint32_t bit = hashOf(key) & longMask;
      if ((longPresent[bit / 64] >> (bit % 64)) & 1u) probe(longTable, bit, key, at);
    }
  }
  if constexpr (withShortKeys) {
    for (std::size_t at = firstMultipleFrom(shortStride); at + kShortKeyLength <= end; at += shortStride) {
      const std::uint32_t key = m_packed.keyAt(at, kShortKeyLength);
      if ((shortPresent[key / 64] >> (key % 64)) & 1u) probe(shortTable, key, key, at);
    }
  }
}

std::span<const std::uint32_t> CoreIndex::Occurrences::foundInOnePass() {
  if (!m_scanned) scanOnce();
  return m_found;
}

bool CoreIndex::Occurrences::onePassAnswersCodeCores() {
  if (!m_scanned) scanOnce();
  return m_codeCoresAnswered;
}

std::ptrdiff_t CoreIndex::Occurrences::firstOccurrence(std::uint32_t id) {
  if (!m_scanned) scanOnce();
  std::ptrdiff_t* start = m_starts.find(id);
  if (start && *start != kNotSearched) return *start;
  const Answer answer = m_index->m_answer[id];
  if (!start && (answer == Answer::onePass || (answer == Answer::onePassWithoutCodes && m_codeCoresAnswered)))
    return kNotFound;
  const std::ptrdiff_t searched = m_index->m_method[id] == Method::windows
                                      ? m_index->searchWindows(id, m_read, packedRead())
                                      : m_index->searchOne(id, m_read);
  if (start)
    *start = searched;
  else
    m_starts.enterNew(id, searched);
  return searched;
}

}  // namespace tavlo
