#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "platform/PlainValue.h"
#include "platform/Preferences.h"

namespace tavlo {

// How one run's results were made, kept under "provenance" in the result document and given in
// the JSON output.
struct RunProvenance {
  struct InputFile {
    std::string path;
    std::optional<std::int64_t> size;  // none when the file could not be examined
    std::optional<std::string> modified;  // UTC, ISO 8601: as the analysis read the file
  };
  struct Patient {
    std::string patientNo;
    bool failed = false;
    std::vector<InputFile> files;
    std::vector<std::string> messages;  // each without its line end
  };
  struct PreferenceReading {
    std::string key;
    std::string kind;    // "boolean", "integer", "real" or "string"
    std::string value;   // in the C locale; for an absent key, what its reader uses then
    std::string source;  // "file", "default" or "run-scoped"
  };

  std::string program;
  std::string version;
  std::vector<std::string> commandLine;
  std::string startTime;  // UTC, ISO 8601
  std::string endTime;
  std::string cataloguePath;
  std::string catalogueSha256;  // empty when the file could not be read again
  std::string catalogueThresholdLine;
  std::vector<PreferenceReading> preferences;
  std::vector<Patient> patients;
  // What the run noted without failing anything (the sample sheet's notes), each without its line end.
  std::vector<std::string> notes;
};

// "2026-12-18T19:48:43Z".
std::string isoUtcTime(std::chrono::system_clock::time_point time);

// Every preference of the table as `store` answers now. A key in `defaultedAtStart` (nothing was
// stored under it before this run stored its default) is a "default" unless held for the run; a
// key in `usedDefaults` (what is stored under it was unusable) is its default, whatever is stored.
std::vector<RunProvenance::PreferenceReading> readPreferencesForProvenance(
    const platform::Preferences& store, const std::set<std::string, std::less<>>& defaultedAtStart,
    const std::set<std::string, std::less<>>& usedDefaults = {});

// The kind and text of a stored value, as the provenance records them.
void describeStoredValue(const platform::PreferenceValue& value, RunProvenance::PreferenceReading& reading);

// The keys of the table the store holds nothing under.
std::set<std::string, std::less<>> absentPreferenceKeys(const platform::Preferences& store);

// The catalogue's path, SHA-256 and threshold line (its first line, where a catalogue states what
// it is and how its thresholds were set), as it was read.
void describeCatalogue(const Catalogue& catalogue, RunProvenance& provenance);

// An input file with its size now.
RunProvenance::InputFile inputFile(const std::filesystem::path& path);
// An input file as the analysis read it: its size and modification time.
RunProvenance::InputFile inputFile(const std::filesystem::path& path, std::int64_t size,
                                   std::chrono::system_clock::time_point modified);

// The provenance as the result document and the JSON output keep it.
platform::PlainValue provenanceValue(const RunProvenance& provenance);

// The provenance as indented "key: value" lines, "no provenance recorded\n" when there is none.
std::string describeProvenance(const platform::PlainValue* provenance);

}  // namespace tavlo
