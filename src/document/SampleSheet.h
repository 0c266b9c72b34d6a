#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calling/SampleIdentity.h"

namespace tavlo {

// A run's sample sheet as the converters read it: its samples in the order they number their
// files, sample n being the n-th distinct Sample_ID of the [BCLConvert_Data] section, or of the
// [Data] section where there is none.
struct SampleSheet {
  std::string path;
  std::vector<SampleIdentity> samples;

  // Sample `sampleNo` (from 1); none when the sheet has fewer.
  const SampleIdentity* sample(std::int64_t sampleNo) const;
  // The sample of a patient numbered `patientNo` ("7"); none for a number that is no sample number.
  const SampleIdentity* sampleOfPatient(const std::string& patientNo) const;
};

// A sheet read, or why it could not be: "line 12: the [Data] section has no Sample_ID column".
struct SampleSheetParse {
  std::optional<SampleSheet> sheet;
  std::string problem;
};

// Reads the text of a sample sheet (comma-separated, quoted fields allowed, CRLF or LF line ends).
SampleSheetParse parseSampleSheet(const std::string& text, const std::string& path);

// Reads the file at `path`: a sheet, or a problem naming why it cannot be used (a missing or
// unreadable file, too large, not UTF-8, or what parseSampleSheet found).
SampleSheetParse readSampleSheet(const std::string& path);

inline constexpr const char* kSampleSheetName = "SampleSheet.csv";
// How far above a run folder its sample sheet may lie: the converters write the reads one to
// three folders below the folder of the sheet.
inline constexpr int kSampleSheetFoldersAbove = 3;

// The SampleSheet.csv of the run folder `folder` or of the nearest of the three folders above
// it; none when there is none.
std::optional<std::string> findSampleSheet(const std::string& folder);

// One patient of a job, as its sheet row is looked up: its number and its read-1 file's name.
struct SheetPatient {
  std::string patientNo;
  std::string read1Name;
};

// The notes on a job's patients against its sheet, without line ends: a pair with no sheet row,
// a file name that disagrees with the row's Sample_Name (or its Sample_ID where it has no
// name) and, when `wholeRun`, a row with no pair.
std::vector<std::string> sampleSheetNotes(const SampleSheet& sheet, const std::vector<SheetPatient>& patients,
                                          bool wholeRun);

// The note for a sheet that cannot be used: "The sample sheet X cannot be used (line 3: ...);
// the patients are named by their files only."
std::string unusableSampleSheetNote(const std::string& path, const std::string& problem);

}  // namespace tavlo
