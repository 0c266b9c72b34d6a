#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavlo {

// One patient of a run directory: the lane-L001 files of one sample number.
struct RunDirectoryPatient {
  std::int64_t sampleNo = 0;
  std::string read1Name;  // empty when missing
  std::string read2Name;
  bool hasFilesOfOtherLanes = false;  // files of this sample number in lanes other than L001
  // Other pairs of this sample number, which the names above replaced: one name per pair, its
  // read-1 name where it has one, in name order. They are not analysed.
  std::vector<std::string> pairsNotAnalysed;
};

// The error-log line, without its line end, for a pair that is not analysed because another
// pair has its sample number: "Patient %ld: %@ is not analysed: another pair of files has the
// same sample number.".
std::string sameSampleNumberNote(std::int64_t sampleNo, const std::string& name);

// The sample numbers that take part in a directory analysis.
inline constexpr std::int64_t kFirstSampleNo = 1;
inline constexpr std::int64_t kLastSampleNo = 1000;

// The patients among the directory entry `names`, in ascending sample number. A name counts
// when it ends in "_S<n>_L001_R1_001.fastq" or "..._R2_001.fastq", optionally followed by
// ".gz", n in 1..1000 written without leading zeros; names beginning with "_" or "." never
// count. Names are taken in sorted byte order, and of several names for one slot the last wins;
// the others are kept in pairsNotAnalysed.
std::vector<RunDirectoryPatient> patientsOfRunDirectory(std::vector<std::string> names);

// The entry names of a directory; none when it cannot be listed.
std::vector<std::string> listDirectoryNames(const std::string& dir);

}  // namespace tavlo
