#include "document/RunDirectoryScan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "document/FastqNames.h"
#include "platform/NumberFormat.h"

namespace tavlo {
namespace {

constexpr std::string_view kRead1Suffix = "_R1_001.fastq";
constexpr std::string_view kRead2Suffix = "_R2_001.fastq";
constexpr std::string_view kAnalysedLane = "001";

// A name of the form ..._S<sample>_L<lane>_R<1|2>_001.fastq[.gz].
struct SampleLaneName {
  std::int64_t sampleNo = 0;
  std::string_view lane;
  bool isRead1 = false;
};

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Cuts a run of digits preceded by `marker` off the end of `rest`; the digits, or nothing.
std::optional<std::string_view> cutNumberedPart(std::string_view& rest, std::string_view marker) {
  std::size_t digitsStart = rest.size();
  while (digitsStart > 0 && isDigit(rest[digitsStart - 1])) --digitsStart;
  if (digitsStart == rest.size()) return std::nullopt;
  std::string_view digits = rest.substr(digitsStart);
  rest.remove_suffix(digits.size());
  if (!rest.ends_with(marker)) return std::nullopt;
  rest.remove_suffix(marker.size());
  return digits;
}

std::optional<SampleLaneName> parseSampleLaneName(std::string_view name) {
  if (name.ends_with(kGzipSuffix)) name.remove_suffix(kGzipSuffix.size());
  SampleLaneName parsed;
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
  std::optional<std::string_view> sample = cutNumberedPart(name, "_S");
  // The sample number as "%ld" writes it: no leading zero, and within the table.
  if (!sample || (*sample)[0] == '0' || sample->size() > 4) return std::nullopt;
  std::int64_t sampleNo = 0;
  for (char digit : *sample) sampleNo = sampleNo * 10 + (digit - '0');
  if (sampleNo < kFirstSampleNo || sampleNo > kLastSampleNo) return std::nullopt;
  parsed.sampleNo = sampleNo;
  parsed.lane = *lane;
  return parsed;
}

// The name without its read and compression suffix: the two files of a pair share it.
std::string_view pairStem(std::string_view name) {
  if (name.ends_with(kGzipSuffix)) name.remove_suffix(kGzipSuffix.size());
  return name.substr(0, name.size() - kRead1Suffix.size());  // both suffixes are equally long
}

// One name per replaced pair, in name order: its read-1 name, else its read-2 name.
std::vector<std::string> onePerPair(const std::vector<std::string>& replacedRead1,
                                    const std::vector<std::string>& replacedRead2) {
  std::vector<std::string> names = replacedRead1;
  for (const std::string& read2 : replacedRead2) {
    const bool pairNamed = std::any_of(replacedRead1.begin(), replacedRead1.end(),
                                       [&](const std::string& read1) { return pairStem(read1) == pairStem(read2); });
    if (!pairNamed) names.push_back(read2);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string sameSampleNumberNote(std::int64_t sampleNo, const std::string& name) {
  return "Patient " + formatLong(sampleNo) + ": " + name +
         " is not analysed: another pair of files has the same sample number.";
}

std::vector<RunDirectoryPatient> patientsOfRunDirectory(std::vector<std::string> names) {
  // Sorted, so that which of several matching names wins does not depend on the file system.
  std::sort(names.begin(), names.end());
  std::array<RunDirectoryPatient, kLastSampleNo + 1> slots{};
  std::array<std::vector<std::string>, kLastSampleNo + 1> replacedRead1;
  std::array<std::vector<std::string>, kLastSampleNo + 1> replacedRead2;
  for (const std::string& name : names) {
    // Leftover input copies ("_...") and hidden files are no input.
    if (name.empty() || name[0] == '_' || name[0] == '.') continue;
    std::optional<SampleLaneName> parsed = parseSampleLaneName(name);
    if (!parsed) continue;
    const auto index = static_cast<std::size_t>(parsed->sampleNo);
    RunDirectoryPatient& slot = slots[index];
    if (parsed->lane != kAnalysedLane) {
      slot.hasFilesOfOtherLanes = true;
      continue;
    }
    std::string& kept = parsed->isRead1 ? slot.read1Name : slot.read2Name;
    if (!kept.empty()) (parsed->isRead1 ? replacedRead1 : replacedRead2)[index].push_back(kept);
    kept = name;
  }
  std::vector<RunDirectoryPatient> patients;
  for (std::int64_t sampleNo = kFirstSampleNo; sampleNo <= kLastSampleNo; ++sampleNo) {
    RunDirectoryPatient& slot = slots[static_cast<std::size_t>(sampleNo)];
    if (slot.read1Name.empty() && slot.read2Name.empty()) continue;
    slot.sampleNo = sampleNo;
    const auto index = static_cast<std::size_t>(sampleNo);
    slot.pairsNotAnalysed = onePerPair(replacedRead1[index], replacedRead2[index]);
    patients.push_back(std::move(slot));
  }
  return patients;
}

std::vector<std::string> listDirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) return {};
  for (const std::filesystem::directory_iterator end; entries != end;) {
    names.push_back(entries->path().filename().string());
    entries.increment(error);
    if (error) return {};
  }
  return names;
}

}  // namespace tavlo
