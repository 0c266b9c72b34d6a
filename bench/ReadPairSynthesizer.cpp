/*
 * Generates FASTQ read pairs, either background or carrying a catalogue entry, and appends them to
 * the caller's two texts. makeEntryTemplate first turns an entry into a template that says where
 * its core lies and which reads must show it. Each append call then fills m_fragment and
 * m_fragmentLength, and appendPair cuts a read from either end of that fragment, adding qualities
 * and errors. The fragment, name, bases and qualities are members reused from pair to pair, so the
 * steps must run in this order. All choices come from m_prng, which makes the output depend on the
 * seed and the sequence of calls.
 */
#include "ReadPairSynthesizer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "catalogue/WildCard.h"
#include "platform/NumberFormat.h"

namespace tavlo::demo {

namespace {

constexpr int kShortestFragment = 180;
constexpr int kLongestFragment = 260;
constexpr int kReadLength = ReadPairSynthesizer::kReadLength;
constexpr int kTailLength = 12;           // the 3' bases of a read, where qualities drop
// Together with kYStep and kTiles this fixes the read names: 24 tiles of 10,000 pairs, so the
// tiles start over after 240,000 pairs.
constexpr std::int64_t kPairsPerTile = 10000;
constexpr std::int64_t kYStep = 20;
constexpr std::array<int, 24> kTiles = {1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112,
                                        1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211, 1212};

// Quality characters (Phred+33) and their shares out of 65536, in the body and in the tail
// of a read: 'F' Q37 and ':' Q25 common, ',' Q11 and '#' Q2 rare. The matcher accepts
// '@' (Q31) and above, so ':' too is low for it.
struct QualityShares {
  std::uint32_t hash;   // '#'
  std::uint32_t comma;  // ','
  std::uint32_t colon;  // ':'
};
// The shares are used up in field order: in the body, draws 0 to 199 give '#', 200 to 899 ',', 900
// to 2499 ':', and the rest 'F'.
constexpr QualityShares kBody = {200, 700, 1600};    // 0.3% '#', 1.1% ',', 2.4% ':'
constexpr QualityShares kTail = {1300, 3300, 3300};  // 2.0% '#', 5.0% ',', 5.0% ':'
// Substitution errors: a quarter of the bases called with ',', and 52 in 65536 (0.08%) of
// those called with ':' or 'F'; a '#' base reads N.
constexpr std::uint32_t kCommaBasesPerError = 4;
constexpr std::uint32_t kErrorsAtHighPer65536 = 52;

// Tables rather than switches: the bases are random, so branches on them would mispredict.
constexpr std::array<std::int8_t, 256> kBaseIndex = [] {
  std::array<std::int8_t, 256> table{};
  // -1 marks whatever is not a plain upper-case base, and makeRead puts no substitution there.
  table.fill(-1);
  table['A'] = 0;
  table['C'] = 1;
  table['G'] = 2;
  table['T'] = 3;
  return table;
}();

constexpr std::array<char, 256> kComplement = [] {
  std::array<char, 256> table{};
  // Starts as the identity, so that N and other characters pass through unchanged.
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c);
  const std::string_view from = "ACGTacgt";
  const std::string_view to = "TGCAtgca";
  for (std::size_t i = 0; i < from.size(); ++i) table[static_cast<unsigned char>(from[i])] = to[i];
  return table;
}();

void appendNumber(std::string& out, std::int64_t value) {
  // Room for the longest 64-bit value, 19 digits and a sign. std::to_chars writes no terminator,
  // hence the append up to result.ptr.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

// Fails with a message when before10bp is not found in the sequence or the core is longer than a
// read. `out` is written only after both checks, so a failed call leaves it as it was.
bool makeEntryTemplate(const Mutation& entry, EntryTemplate& out, std::string& message) {
  const auto coreStart = findSeqWithWildCard(entry.seq, entry.before10bp);
  if (!coreStart) {
    message = "The catalogue entry " + entry.name + " has no core to place in a read pair.";
    return false;
  }
  if (entry.coreSeq.size() > static_cast<std::size_t>(kReadLength)) {
    message = "The catalogue entry " + entry.name + " cannot be placed in a read pair: its core of " +
              formatLong(static_cast<std::int64_t>(entry.coreSeq.size())) + " bases is longer than a read of " +
              formatLong(kReadLength) + ".";
    return false;
  }
  out = EntryTemplate{};
  out.name = entry.name;
  out.seq = entry.seq;
  out.coreStart = *coreStart;
  out.coreLength = entry.coreSeq.size();
  // Excluding the other strand rather than asking for this one makes R1R2 count for both reads.
  out.inRead1 = entry.strandRequiredToRead != "R2";
  out.inRead2 = entry.strandRequiredToRead != "R1";
  for (std::size_t i = 0; i < entry.seq.size(); ++i) {
    std::string bases;
    for (const char base : {'A', 'C', 'G', 'T'})
      if (entry.seq[i] != base && baseMatchesWithWildCard(entry.seq[i], base)) bases += base;
    // Positions are added in rising order, which placeCore needs, as it walks them with a single
    // iterator. An R, for example, is stored with "AG".
    if (!bases.empty()) out.ambiguities.emplace_back(i, bases);
  }
  return true;
}

ReadPairSynthesizer::ReadPairSynthesizer(std::uint64_t seed, std::int64_t sampleNumber, std::int64_t firstPairNo)
    : m_prng(seed), m_sampleNumber(formatLong(sampleNumber)), m_pairNo(firstPairNo) {
  m_fragment.reserve(kLongestFragment);
  m_bases.reserve(kReadLength);
  m_qualities.reserve(kReadLength);
}

// Each 64-bit draw serves 32 bases, two bits at a time. Sets m_fragmentLength too, which
// appendPair uses to find where read 2 begins.
void ReadPairSynthesizer::fillRandomBases(int length) {
  static constexpr char kBases[] = {'A', 'C', 'G', 'T'};
  m_fragmentLength = length;
  m_fragment.resize(static_cast<std::size_t>(length));
  std::uint64_t bits = 0;
  for (int i = 0; i < length; ++i, bits >>= 2) {
    if (i % 32 == 0) bits = m_prng.next();
    m_fragment[static_cast<std::size_t>(i)] = kBases[bits & 3];
  }
}

// Chooses a fragment length and a core position that suit the entry's strands, writes the entry's
// whole sequence over random bases, and returns where the core begins in the fragment.
int ReadPairSynthesizer::placeCore(const EntryTemplate& entry) {
  const int length = static_cast<int>(entry.coreLength);
  int fragment = 0;
  int first = 0;
  int last = 0;
  if (entry.inRead1 != entry.inRead2 && kReadLength + length <= kLongestFragment) {
    // One read only: keep the core out of the other read, beyond the overlap.
    fragment = static_cast<int>(m_prng.between(std::max(kShortestFragment, kReadLength + length), kLongestFragment));
    // With reads of 150 bases, a 30-base core and a fragment of 200, for instance, a read-1 core
    // starts at 0 to 20 and so ends by 50, where read 2 begins.
    first = entry.inRead1 ? 0 : kReadLength;
    last = entry.inRead1 ? fragment - kReadLength - length : fragment - length;
  } else if (entry.inRead1 != entry.inRead2) {
    // The core is too long to be kept clear of the other read within the longest fragment, so it
    // is only kept whole inside its own read and may reach into the overlap.
    fragment = static_cast<int>(m_prng.between(kShortestFragment, kLongestFragment));
    first = entry.inRead1 ? 0 : fragment - kReadLength;
    last = entry.inRead1 ? kReadLength - length : fragment - length;
  } else {
    // Both reads: the core lies where they overlap.
    const int longest = std::min(kLongestFragment, 2 * kReadLength - length);
    // The upper bound keeps the overlap at least as long as the core, so that `first` cannot pass
    // `last`.
    fragment = static_cast<int>(m_prng.between(std::min(kShortestFragment, longest), longest));
    first = fragment - kReadLength;
    last = kReadLength - length;
  }
  fillRandomBases(fragment);
  const int coreBegin = static_cast<int>(m_prng.between(first, last));
  // May be negative when the core lies near the start of the fragment; flanking bases that fall
  // outside either end are left out below.
  const int seqBegin = coreBegin - static_cast<int>(entry.coreStart);
  auto ambiguity = entry.ambiguities.begin();
  for (int i = 0; i < static_cast<int>(entry.seq.size()); ++i) {
    const int at = seqBegin + i;
    char base = entry.seq[static_cast<std::size_t>(i)];
    if (ambiguity != entry.ambiguities.end() && ambiguity->first == static_cast<std::size_t>(i)) {
      base = ambiguity->second[m_prng.next() % ambiguity->second.size()];
      ++ambiguity;
    }
    if (at >= 0 && at < fragment) m_fragment[static_cast<std::size_t>(at)] = base;
  }
  return coreBegin;
}

// Cuts one read from the fragment at `begin`, in fragment orientation, into m_bases and
// m_qualities. `threePrimeAtEnd` says at which end the quality drops.
void ReadPairSynthesizer::makeRead(int begin, bool threePrimeAtEnd, const Core& core, bool coreApplies) {
  m_bases.assign(m_fragment, static_cast<std::size_t>(begin), kReadLength);
  m_qualities.assign(kReadLength, 'F');
  // Local copies: writes through char pointers may alias anything, which would otherwise
  // send the generator's state through memory at every base.
  Prng prng = m_prng;
  char* const bases = m_bases.data();
  char* const qualities = m_qualities.data();
  std::uint64_t bits = 0;
  for (int i = 0; i < kReadLength; ++i, bits >>= 16) {
    if (i % 4 == 0) bits = prng.next();
    const int at = begin + i;
    // Core bases keep quality 'F' and get no errors, so chance cannot spoil a carrier; the one
    // exception is the base chosen for low quality. In a read that need not show the core, its
    // bases are treated like any others.
    if (coreApplies && at >= core.begin && at < core.end) {
      if (at == core.lowQualityAt) qualities[i] = ',';
      continue;
    }
    // 16 bits per base choose its quality and, within the share of that quality, an error.
    const bool tail = threePrimeAtEnd ? i >= kReadLength - kTailLength : i < kTailLength;
    const QualityShares& shares = tail ? kTail : kBody;
    std::uint32_t draw = static_cast<std::uint32_t>(bits & 0xFFFF);
    bool error = false;
    if (draw < shares.hash) {
      qualities[i] = '#';
      bases[i] = 'N';
      continue;
    }
    // From here the draw counts from the start of the ',' share, so its position within a share
    // can also decide on an error.
    draw -= shares.hash;
    if (draw < shares.comma) {
      qualities[i] = ',';
      error = draw < shares.comma / kCommaBasesPerError;
    } else if (draw - shares.comma < shares.colon) {
      qualities[i] = ':';
      // Scales the error rate to this share without a division: in the body 1600 * 52 = 83200, so
      // offsets 0 and 1 are errors.
      error = (draw - shares.comma) * 65536 < shares.colon * kErrorsAtHighPer65536;
    } else {
      error = draw - shares.comma - shares.colon < kErrorsAtHighPer65536;
    }
    const int index = kBaseIndex[static_cast<unsigned char>(bases[i])];
    // Steps 1 to 3 places round the four bases, so the result always differs: G (2) with a
    // remainder of 1 gives 4 % 4 = 0, an A.
    if (error && index >= 0) bases[i] = "ACGT"[(index + 1 + static_cast<int>(prng.next() % 3)) % 4];
  }
  // Without this the next read would repeat the same random numbers.
  m_prng = prng;
}

void ReadPairSynthesizer::appendName(std::string& out, char readNumber) {
  out += m_name;
  out += ' ';
  out += readNumber;
  out += ":N:0:";
  out += m_sampleNumber;
  out += '\n';
}

void ReadPairSynthesizer::appendPair(const Core& core, std::string& read1, std::string& read2) {
  // "@<instrument>:<run>:<flow cell>:<lane>:<tile>:<x>:<y>", tile by tile and y rising within
  // a tile, as a sequencer writes them.
  const std::int64_t inTile = m_pairNo % kPairsPerTile;
  m_name.assign("@TVL01:42:HDEMOXX:1:");
  appendNumber(m_name, kTiles[static_cast<std::size_t>(m_pairNo / kPairsPerTile) % kTiles.size()]);
  m_name += ':';
  appendNumber(m_name, m_prng.between(1000, 32000));
  m_name += ':';
  // Each pair has its own band of 20 values, so y rises strictly within a tile: the sixth pair of
  // a tile gets 101 to 120.
  appendNumber(m_name, 1 + inTile * kYStep + m_prng.between(0, kYStep - 1));
  ++m_pairNo;

  // Read 1 must be written out before read 2 is made, because both use m_bases and m_qualities.
  makeRead(0, true, core, core.inRead1);
  appendName(read1, '1');
  read1 += m_bases;
  read1 += "\n+\n";
  read1 += m_qualities;
  read1 += '\n';

  // Read 2 is sequenced from the other end: made in fragment orientation, written reversed.
  makeRead(m_fragmentLength - kReadLength, false, core, core.inRead2);
  appendName(read2, '2');
  const std::size_t start = read2.size();
  read2.resize(start + kReadLength);
  for (std::size_t i = 0; i < kReadLength; ++i)
    read2[start + i] = kComplement[static_cast<unsigned char>(m_bases[kReadLength - 1 - i])];
  read2 += "\n+\n";
  // Reversed like the bases, but with nothing to complement.
  read2.append(m_qualities.rbegin(), m_qualities.rend());
  read2 += '\n';
}

void ReadPairSynthesizer::appendBackground(std::string& read1, std::string& read2) {
  fillRandomBases(static_cast<int>(m_prng.between(kShortestFragment, kLongestFragment)));
  appendPair(Core{}, read1, read2);
}

// The source needs at least kShortestFragment bases, or the range drawn from is empty. From 300
// bases, a fragment of 200 starts at 0 to 100.
void ReadPairSynthesizer::appendFragmentOf(std::string_view source, std::string& read1, std::string& read2) {
  const auto longest = std::min<std::int64_t>(kLongestFragment, static_cast<std::int64_t>(source.size()));
  m_fragmentLength = static_cast<int>(m_prng.between(kShortestFragment, longest));
  const auto start =
      static_cast<std::size_t>(m_prng.between(0, static_cast<std::int64_t>(source.size()) - m_fragmentLength));
  m_fragment.assign(source.substr(start, static_cast<std::size_t>(m_fragmentLength)));
  appendPair(Core{}, read1, read2);
}

void ReadPairSynthesizer::appendCarrier(const EntryTemplate& entry, Carriage carriage, std::string& read1,
                                        std::string& read2) {
  Core core;
  // Comes first because it fills the fragment that appendPair reads.
  core.begin = placeCore(entry);
  core.end = core.begin + static_cast<int>(entry.coreLength);
  core.inRead1 = entry.inRead1;
  core.inRead2 = entry.inRead2;
  // The position is in the fragment, so when both reads must show the core, both get the low
  // quality at the same base.
  if (carriage == Carriage::LowQuality && entry.coreLength > 0)
    core.lowQualityAt = static_cast<int>(m_prng.between(core.begin, core.end - 1));
  appendPair(core, read1, read2);
}

}  // namespace tavlo::demo
