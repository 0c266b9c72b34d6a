/*
 * Turns the file names of a folder of sequencing reads into patients, lanes and the messages about
 * missing partners. Names are parsed from the right end inwards: compression suffix, read suffix,
 * lane, then sample number. patientsOfRunDirectory groups the parsed names by sample number, while
 * lanesOfPair groups them by lane around one given pair. Both sort their own copy of the names
 * first, and both enter lanes in a table whose key order is lane order. listDirectoryNames
 * supplies the names and is the one place that touches the file system.
 */
#include "document/RunDirectoryScan.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "document/FastqNames.h"
#include "platform/NumberFormat.h"

namespace tavlo {
namespace {

// Keep both suffixes the same length: pairStem cuts the length of the first from names of either
// read.
constexpr std::string_view kRead1Suffix = "_R1_001.fastq";
constexpr std::string_view kRead2Suffix = "_R2_001.fastq";
constexpr std::string_view kAnalysedLane = "001";

// A name of the form <stem>_L<lane>_R<1|2>_001.fastq[.gz]; a run directory's stem ends in
// "_S<sample>".
struct LaneName {
  // A view into the parsed name, like `lane`, so the name's string must outlive this struct.
  std::string_view stem;
  std::string_view lane;
  bool isRead1 = false;
};

struct SampleLaneName {
  std::int64_t sampleNo = 0;
  std::string_view lane;
  bool isRead1 = false;
};

// Lanes in lane order: by number, then by how the number is written.
using LaneKey = std::pair<std::uint64_t, std::string_view>;
using LaneTable = std::map<LaneKey, LaneFiles>;

// The cast matters where char is signed: std::isdigit is undefined for negative values other than
// EOF, which bytes above 127 would give.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Cuts a run of digits preceded by `marker` off the end of `rest`; the digits, or nothing.
std::optional<std::string_view> cutNumberedPart(std::string_view& rest, std::string_view marker) {
  std::size_t digitsStart = rest.size();
  while (digitsStart > 0 && isDigit(rest[digitsStart - 1])) --digitsStart;
  if (digitsStart == rest.size()) return std::nullopt;
  std::string_view digits = rest.substr(digitsStart);
  // `rest` has already lost its digits if the marker then turns out to be missing, so a caller
  // must stop using it after an empty result, as both callers here do.
  rest.remove_suffix(digits.size());
  if (!rest.ends_with(marker)) return std::nullopt;
  rest.remove_suffix(marker.size());
  return digits;
}

// "Tom_S7_L002_R1_001.fastq.gz" loses ".gz" and the read suffix, leaving "Tom_S7_L002"; cutting
// the lane then gives lane "002" and stem "Tom_S7".
std::optional<LaneName> parseLaneName(std::string_view name) {
  if (name.ends_with(kGzipSuffix)) name.remove_suffix(kGzipSuffix.size());
  LaneName parsed;
  if (name.ends_with(kRead1Suffix)) {
    parsed.isRead1 = true;
    name.remove_suffix(kRead1Suffix.size());
  } else if (name.ends_with(kRead2Suffix)) {
    name.remove_suffix(kRead2Suffix.size());
  } else {
    return std::nullopt;
  }
  std::optional<std::string_view> lane = cutNumberedPart(name, "_L");
  if (!lane) return std::nullopt;
  parsed.stem = name;
  parsed.lane = *lane;
  return parsed;
}

std::optional<SampleLaneName> parseSampleLaneName(std::string_view name) {
  std::optional<LaneName> laneName = parseLaneName(name);
  if (!laneName) return std::nullopt;
  std::string_view stem = laneName->stem;
  // A result holds at least one digit, so looking at its first character below is in bounds. "_S7"
  // passes, "_S0" and "_S07" do not.
  std::optional<std::string_view> sample = cutNumberedPart(stem, "_S");
  // The sample number as "%ld" writes it: no leading zero, and a number a patient can have.
  if (!sample || (*sample)[0] == '0' || sample->size() > kMostSampleNoDigits) return std::nullopt;
  // At most 18 digits get here, so the value stays below 10^18 and cannot overflow 64 bits.
  std::int64_t sampleNo = 0;
  for (char digit : *sample) sampleNo = sampleNo * 10 + (digit - '0');
  return SampleLaneName{sampleNo, laneName->lane, laneName->isRead1};
}

// The name without its read and compression suffix: the two files of a pair share it.
std::string_view pairStem(std::string_view name) {
  // The names passed in have been through parseLaneName, so they are longer than the suffix and
  // the subtraction below cannot wrap.
  if (name.ends_with(kGzipSuffix)) name.remove_suffix(kGzipSuffix.size());
  return name.substr(0, name.size() - kRead1Suffix.size());  // both suffixes are equally long
}

// One name per replaced pair, in name order: its read-1 name, else its read-2 name.
std::vector<std::string> onePerPair(const std::vector<std::string>& replacedRead1,
                                    const std::vector<std::string>& replacedRead2) {
  // A replaced read-2 name is added when no replaced read-1 name shares its stem, so a pair that
  // lost both files is named once and a lone read-2 file is still named.
  std::vector<std::string> names = replacedRead1;
  for (const std::string& read2 : replacedRead2) {
    const bool pairNamed = std::any_of(replacedRead1.begin(), replacedRead1.end(),
                                       [&](const std::string& read1) { return pairStem(read1) == pairStem(read2); });
    if (!pairNamed) names.push_back(read2);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Lane "2" sorts before "10", and "1" and "001" stay two lanes because the text breaks the tie.
// The key holds a view, so the string behind `lane` must outlive the table.
LaneKey laneKey(std::string_view lane) {
  // More digits than a 64-bit number holds sort after every other lane.
  if (lane.size() > 18) return {UINT64_MAX, lane};
  std::uint64_t number = 0;
  for (char digit : lane) number = number * 10 + static_cast<std::uint64_t>(digit - '0');
  return {number, lane};
}

// Enters `name` as its lane's file of its read; the name it replaces, if any, or an empty one.
std::string enterLaneFile(LaneTable& lanes, std::string_view lane, bool isRead1, const std::string& name) {
  LaneFiles& files = lanes[laneKey(lane)];
  files.lane = std::string(lane);
  // A lane seen for the first time was just created with empty names, so the exchange returns an
  // empty string and the caller counts nothing as replaced.
  return std::exchange(isRead1 ? files.read1Name : files.read2Name, name);
}

std::vector<LaneFiles> inLaneOrder(const LaneTable& lanes) {
  std::vector<LaneFiles> ordered;
  for (const auto& [key, files] : lanes) ordered.push_back(files);
  return ordered;
}

// Leftover input copies ("_...") and hidden files are no input.
bool isInputName(const std::string& name) { return !name.empty() && name[0] != '_' && name[0] != '.'; }

}  // namespace

std::string sameSampleNumberNote(std::int64_t sampleNo, const std::string& name) {
  return "Patient " + formatLong(sampleNo) + ": " + name +
         " is not analysed: another pair of files has the same sample number.";
}

std::vector<RunDirectoryPatient> patientsOfRunDirectory(std::vector<std::string> names, AnalysedLanes lanes) {
  // Sorted, so that which of several matching names wins does not depend on the file system.
  std::sort(names.begin(), names.end());
  // The work on one sample number. Replaced names stay apart by read until onePerPair joins them;
  // `lanes` fills when every lane is analysed.
  struct Sample {
    RunDirectoryPatient patient;
    std::vector<std::string> replacedRead1;
    std::vector<std::string> replacedRead2;
    LaneTable lanes;
  };
  std::map<std::int64_t, Sample> samples;  // in sample number order
  for (const std::string& name : names) {
    if (!isInputName(name)) continue;
    std::optional<SampleLaneName> parsed = parseSampleLaneName(name);
    if (!parsed) continue;
    Sample& sample = samples[parsed->sampleNo];
    RunDirectoryPatient& slot = sample.patient;
    std::string replaced;
    if (lanes == AnalysedLanes::all) {
      replaced = enterLaneFile(sample.lanes, parsed->lane, parsed->isRead1, name);
    } else if (parsed->lane != kAnalysedLane) {
      // This flag makes no patient by itself: a sample whose files are all in other lanes keeps
      // two empty names and is dropped further down.
      slot.hasFilesOfOtherLanes = true;
      continue;
    } else {
      // Of "A_S1_L001_R1_001.fastq" and "B_S1_L001_R1_001.fastq", B comes later and takes the
      // slot, and A goes to the replaced names. A ".gz" copy likewise sorts after the plain file
      // and wins.
      replaced = std::exchange(parsed->isRead1 ? slot.read1Name : slot.read2Name, name);
    }
    if (!replaced.empty()) (parsed->isRead1 ? sample.replacedRead1 : sample.replacedRead2).push_back(replaced);
  }
  std::vector<RunDirectoryPatient> patients;
  for (auto& [sampleNo, sample] : samples) {
    RunDirectoryPatient& slot = sample.patient;
    if (lanes == AnalysedLanes::all) {
      slot.lanes = inLaneOrder(sample.lanes);
      for (const LaneFiles& lane : slot.lanes) {
        // The two names may come from different lanes: if L001 lacks its read-2 file and L002 has
        // both, read 1 is named from L001 and read 2 from L002. The gap itself stays visible in
        // `lanes`.
        if (slot.read1Name.empty()) slot.read1Name = lane.read1Name;
        if (slot.read2Name.empty()) slot.read2Name = lane.read2Name;
      }
    }
    if (slot.read1Name.empty() && slot.read2Name.empty()) continue;
    slot.sampleNo = sampleNo;
    slot.pairsNotAnalysed = onePerPair(sample.replacedRead1, sample.replacedRead2);
    patients.push_back(std::move(slot));
  }
  return patients;
}

std::vector<LaneFiles> lanesOfPair(std::vector<std::string> names, const std::string& read1Name,
                                   const std::string& read2Name) {
  std::optional<LaneName> own = parseLaneName(read1Name);
  // `read2Name` is not parsed. When `read1Name` has no lane form or is a read-2 name, the pair
  // comes back as one lane with an empty lane number.
  if (!own || !own->isRead1) return {LaneFiles{"", read1Name, read2Name}};
  std::sort(names.begin(), names.end());
  LaneTable lanes;
  for (const std::string& name : names) {
    if (!isInputName(name)) continue;
    std::optional<LaneName> parsed = parseLaneName(name);
    // The pair's own lane is skipped so that a sibling, such as a compressed copy, cannot take its
    // place. Lanes are compared as text.
    if (parsed && parsed->stem == own->stem && parsed->lane != own->lane)
      enterLaneFile(lanes, parsed->lane, parsed->isRead1, name);
  }
  // Entered without looking at `names`, so the pair is returned even if the folder could not be
  // listed.
  lanes[laneKey(own->lane)] = LaneFiles{std::string(own->lane), read1Name, read2Name};
  return inLaneOrder(lanes);
}

std::string unpairedLaneProblem(const std::vector<LaneFiles>& lanes) {
  // Stops at the first gap in the order given, so a caller learns of one lane at a time.
  for (const LaneFiles& lane : lanes) {
    if (lane.read1Name.empty()) return "lane L" + lane.lane + " has no read-1 file";
    if (lane.read2Name.empty()) return "lane L" + lane.lane + " has no read-2 file";
  }
  return {};
}

std::string unpairedPatientAlert(std::int64_t sampleNo, const std::string& read1Name, const std::string& read2Name) {
  // Expects exactly one of the two names to be empty.
  const std::string problem = read2Name.empty() ? read1Name + " has no read-2 file" : read2Name + " has no read-1 file";
  return "Patient " + formatLong(sampleNo) + " has unpaired fastq file: " + problem + ".";
}

std::string unreadableFolderMessage(const std::string& dir, const std::error_code& error) {
  return "The folder " + dir + " cannot be read: " + error.message() + ".";
}

std::vector<std::string> listDirectoryNames(const std::string& dir, std::error_code& error) {
  std::vector<std::string> names;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) return {};
  for (const std::filesystem::directory_iterator end; entries != end;) {
    names.push_back(entries->path().filename().string());
    // The error_code form reports a failure without throwing, which is why the loop header has no
    // increment. A failure midway discards the names gathered so far, so a partial listing is not
    // taken for a whole one.
    entries.increment(error);
    if (error) return {};
  }
  return names;
}

// An unreadable directory looks the same as an empty one here; use the other overload where the
// difference matters.
std::vector<std::string> listDirectoryNames(const std::string& dir) {
  std::error_code ignored;
  return listDirectoryNames(dir, ignored);
}

}  // namespace tavlo
