#pragma once

#include <cstdint>
#include <optional>

namespace tavlo {

// A Phred+33 quality character of 30 or more: what "Q30" counts.
inline constexpr char kQ30Character = '?';

// What the scan counted over one side (read 1 or read 2) of a patient's pairs: every record read,
// the bases of their sequences and the quality characters at Q30 or above.
struct ReadQualityFigures {
  std::int64_t reads = 0;
  std::int64_t bases = 0;
  std::int64_t q30Bases = 0;

  // Q30 bases in parts of all bases; none when no base was read.
  std::optional<double> q30Fraction() const {
    return bases == 0 ? std::nullopt : std::optional(static_cast<double>(q30Bases) / static_cast<double>(bases));
  }
  std::optional<double> meanLength() const {
    return reads == 0 ? std::nullopt : std::optional(static_cast<double>(bases) / static_cast<double>(reads));
  }
  ReadQualityFigures& operator+=(const ReadQualityFigures& other) {
    reads += other.reads;
    bases += other.bases;
    q30Bases += other.q30Bases;
    return *this;
  }
  bool operator==(const ReadQualityFigures&) const = default;
};

}  // namespace tavlo
