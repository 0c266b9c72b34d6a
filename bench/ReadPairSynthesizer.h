#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Prng.h"
#include "catalogue/Mutation.h"

namespace tavlo::demo {

// A catalogue entry ready to be placed into read pairs: its sequence, where its core lies
// in it, which reads must show the core, and its ambiguity codes with the bases they allow.
struct EntryTemplate {
  std::string name;
  std::string seq;
  std::size_t coreStart = 0;
  std::size_t coreLength = 0;
  bool inRead1 = true;
  bool inRead2 = true;
  std::vector<std::pair<std::size_t, std::string>> ambiguities;
};

// False, with a message, when the entry's core cannot lie within a read.
[[nodiscard]] bool makeEntryTemplate(const Mutation& entry, EntryTemplate& out, std::string& message);

// How a pair carries its entry: readable, or with one low-quality base in the core of the
// read searched first, so that the matcher must not count it. An entry with an empty core
// is always readable.
enum class Carriage { Readable, LowQuality };

// Makes sequencer-like read pairs: a fragment of 180 to 260 bases, read 1 its first 150
// bases, read 2 the reverse complement of its last 150, Phred+33 qualities mostly high with
// a few percent of low bases (more towards the 3' end), an N at every '#' and rare
// substitution errors. A carried entry's core gets high qualities and no errors in the
// reads its strands name, so each pair is counted (or, with one low base, refused) exactly.
class ReadPairSynthesizer {
 public:
  static constexpr int kReadLength = 150;

  // `firstPairNo` numbers the first pair made within the whole file: it sets the tile and
  // position in the read names, so that pieces of one file can be made apart.
  ReadPairSynthesizer(std::uint64_t seed, std::int64_t sampleNumber, std::int64_t firstPairNo = 0);

  // Append one FASTQ record to each of the two texts.
  void appendBackground(std::string& read1, std::string& read2);
  void appendCarrier(const EntryTemplate& entry, Carriage carriage, std::string& read1, std::string& read2);
  // A pair read from a stretch of `source` (an amplicon of at least 180 bases), with the same
  // qualities, Ns and errors as a background pair: whatever cores it holds, nothing keeps them
  // readable.
  void appendFragmentOf(std::string_view source, std::string& read1, std::string& read2);

  Prng& prng() { return m_prng; }

 private:
  struct Core {
    int begin = 0;  // in fragment coordinates
    int end = 0;
    bool inRead1 = false;
    bool inRead2 = false;
    int lowQualityAt = -1;  // fragment position of the one low base, or -1
  };

  void fillRandomBases(int length);
  int placeCore(const EntryTemplate& entry);  // chooses the fragment length, answers the core start
  void makeRead(int begin, bool threePrimeAtEnd, const Core& core, bool coreApplies);
  void appendPair(const Core& core, std::string& read1, std::string& read2);
  void appendName(std::string& out, char readNumber);

  Prng m_prng;
  std::string m_sampleNumber;
  std::string m_fragment;
  int m_fragmentLength = 0;
  std::string m_bases;     // the read being made, in fragment orientation
  std::string m_qualities;
  std::int64_t m_pairNo = 0;
  std::string m_name;      // the name line of the current pair without the read number part
};

}  // namespace tavlo::demo
