#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace tavlo {

// Which lanes of a sample its analysis takes: lane L001 alone (files of other lanes are only
// noted), or every lane, read one after the other as one patient.
enum class AnalysedLanes { first, all };

// The read-1 and read-2 files of one lane of a sample (a name is empty when missing).
struct LaneFiles {
  std::string lane;  // the lane's digits, as in the names ("001")
  std::string read1Name;
  std::string read2Name;
};

// One patient of a run directory: the lane-L001 files of one sample number, or with every lane
// its lanes in lane order.
struct RunDirectoryPatient {
  std::int64_t sampleNo = 0;
  std::string read1Name;  // empty when missing; with every lane, that of the first lane holding one
  std::string read2Name;
  bool hasFilesOfOtherLanes = false;  // files of this sample number in lanes other than L001
  // Other pairs of this sample number, which the names above replaced: one name per pair, its
  // read-1 name where it has one, in name order. They are not analysed.
  std::vector<std::string> pairsNotAnalysed;
  std::vector<LaneFiles> lanes;  // with every lane only
};

// The error-log line, without its line end, for a pair that is not analysed because another
// pair has its sample number: "Patient %ld: %@ is not analysed: another pair of files has the
// same sample number.".
std::string sameSampleNumberNote(std::int64_t sampleNo, const std::string& name);

// The sample numbers that take part in a directory analysis: every one from 1, written in at
// most this many digits (more would not fit the number a patient is listed by).
inline constexpr std::int64_t kFirstSampleNo = 1;
inline constexpr std::size_t kMostSampleNoDigits = 18;

// The patients among the directory entry `names`, in ascending sample number. A name counts
// when it ends in "_S<n>_L001_R1_001.fastq" or "..._R2_001.fastq", optionally followed by
// ".gz", n from 1 written without leading zeros; names beginning with "_" or "." never
// count. Names are taken in sorted byte order, and of several names for one slot the last wins;
// the others are kept in pairsNotAnalysed. With every lane, a name of any lane "_L<digits>_"
// counts, for its lane.
std::vector<RunDirectoryPatient> patientsOfRunDirectory(std::vector<std::string> names,
                                                        AnalysedLanes lanes = AnalysedLanes::first);

// Every lane of the sample whose lane files `read1Name` and `read2Name` are, in lane order: the
// entries of `names` that differ from them only in the lane number (of several names for one
// lane, the last in byte order). The pair itself stands for its own lane. A read-1 name without
// a lane number ("..._L<digits>_R1_001.fastq[.gz]") is a lane of its own.
std::vector<LaneFiles> lanesOfPair(std::vector<std::string> names, const std::string& read1Name,
                                   const std::string& read2Name);

// Why `lanes` cannot be read as one patient ("lane L002 has no read-2 file"); empty when every
// lane has both files.
std::string unpairedLaneProblem(const std::vector<LaneFiles>& lanes);

// The alert of a directory job that finds a patient with only one of its two files (the other
// name is empty): "Patient %ld has unpaired fastq file: <name> has no read-2 file.".
std::string unpairedPatientAlert(std::int64_t sampleNo, const std::string& read1Name, const std::string& read2Name);

// "The folder <dir> cannot be read: <the system's reason>."
std::string unreadableFolderMessage(const std::string& dir, const std::error_code& error);

// The entry names of a directory; none when it cannot be listed (`error` then says why).
std::vector<std::string> listDirectoryNames(const std::string& dir, std::error_code& error);
std::vector<std::string> listDirectoryNames(const std::string& dir);

}  // namespace tavlo
