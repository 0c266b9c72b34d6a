/*
 * Gathers how a run was made, converts it to a PlainValue tree and prints such a tree as text. The
 * reading functions produce the parts of a RunProvenance, provenanceValue turns the whole into
 * dictionaries and arrays, and describeProvenance walks the result through two mutually recursive
 * helpers. Order matters for preferences: absentPreferenceKeys has to be called before the program
 * stores its defaults, because afterwards a stored default cannot be told from a value that was
 * already there.
 */
#include "calling/RunProvenance.h"

#include <array>
#include <charconv>
#include <ctime>
#include <fstream>

#include "calling/PreferenceTable.h"
#include "platform/NumberFormat.h"
#include "platform/Sha256.h"

namespace tavlo {

namespace {

using platform::PlainValue;

// Names the kind the table declares, for keys recorded with their fallback. A stored value is
// instead named by the type it actually holds, which can differ.
std::string_view kindName(preference::Kind kind) { return kind == preference::Kind::boolean ? "boolean" : "string"; }

// Without a precision argument, std::to_chars gives the shortest text that reads back as the same
// double, whatever the locale: 0.1 becomes "0.1". That always fits in 64 characters, so the error
// code is not examined.
std::string realText(double value) {
  std::array<char, 64> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

// std::get_if matches the held type exactly, so a boolean is never taken for an integer. The last
// branch assumes a string: a new alternative in the variant would need its own branch, or std::get
// would throw.
void describeStoredValue(const platform::PreferenceValue& value, RunProvenance::PreferenceReading& reading) {
  if (const bool* flag = std::get_if<bool>(&value)) {
    reading.kind = "boolean";
    reading.value = *flag ? "true" : "false";
  } else if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) {
    reading.kind = "integer";
    reading.value = formatLong(*number);
  } else if (const double* real = std::get_if<double>(&value)) {
    reading.kind = "real";
    reading.value = realText(*real);
  } else {
    reading.kind = "string";
    reading.value = std::get<std::string>(value);
  }
}

namespace {

// What the entry's reader uses when nothing is stored.
std::string fallbackValue(const preference::Entry& entry) {
  switch (entry.conversion) {
    case preference::Conversion::integer: return std::string(entry.defaultValue);
    // For both boolean conversions an absent key is recorded as "false", without consulting the
    // table's default text.
    case preference::Conversion::boolean:
    case preference::Conversion::booleanTrue: return "false";
    case preference::Conversion::none: break;
  }
  return std::string(entry.defaultValue);
}

// The run-scoped test comes first, so a value held for the run keeps that name even if its key was
// absent at the start. The defaulted flag covers a key that is in the store now only because its
// default was written there.
std::string sourceName(platform::PreferenceSource source, bool defaulted) {
  if (source == platform::PreferenceSource::heldForRun) return "run-scoped";
  if (source == platform::PreferenceSource::notStored || defaulted) return "default";
  return "file";
}

PlainValue textList(const std::vector<std::string>& texts) {
  PlainValue::Array elements(texts.begin(), texts.end());
  return PlainValue(std::move(elements));
}

// Declared ahead because describeMember and describeLines call each other.
void describeLines(const PlainValue& value, int indent, std::string& out);

// Writes what follows a key or a dash: text, integers and empty containers stay on the same line,
// anything else goes on lines indented by two more. A patients array holding one dictionary with
// patientNo 7 gives "patients:", then "  -", then "    patientNo: 7".
void describeMember(const PlainValue& value, int indent, std::string& out) {
  if (const std::string* text = value.text()) {
    out += " " + *text + "\n";
  } else if (const std::int64_t* number = value.integer()) {
    out += " " + formatLong(*number) + "\n";
  } else if ((value.array() && value.array()->empty()) || (value.dictionary() && value.dictionary()->empty())) {
    out += value.array() ? " (none)\n" : " (empty)\n";
  } else {
    out += "\n";
    describeLines(value, indent + 2, out);
  }
}

// The value must be an array or a dictionary: whatever is not an array is dereferenced as a
// dictionary.
void describeLines(const PlainValue& value, int indent, std::string& out) {
  const std::string margin(static_cast<std::size_t>(indent), ' ');
  if (const PlainValue::Array* elements = value.array()) {
    for (const PlainValue& element : *elements) {
      out += margin + "-";
      describeMember(element, indent, out);
    }
    return;
  }
  for (const auto& [key, member] : *value.dictionary()) {
    out += margin + key + ":";
    describeMember(member, indent, out);
  }
}

}  // namespace

std::string isoUtcTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  // gmtime_r fills the local structure rather than a shared static one, and its result is in UTC,
  // which is what the literal Z in the format states. The text takes 20 characters for a
  // four-digit year, well within the buffer.
  gmtime_r(&seconds, &utc);
  std::array<char, 32> buffer{};
  const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(buffer.data(), length);
}

std::set<std::string, std::less<>> absentPreferenceKeys(const platform::Preferences& store) {
  std::set<std::string, std::less<>> keys;
  for (const preference::Entry* entry : preference::kEntries)
    if (store.sourceOfKey(entry->key) == platform::PreferenceSource::notStored) keys.emplace(entry->key);
  return keys;
}

std::vector<RunProvenance::PreferenceReading> readPreferencesForProvenance(
    const platform::Preferences& store, const std::set<std::string, std::less<>>& defaultedAtStart,
    const std::set<std::string, std::less<>>& usedDefaults) {
  std::vector<RunProvenance::PreferenceReading> readings;
  for (const preference::Entry* entry : preference::kEntries) {
    RunProvenance::PreferenceReading reading;
    reading.key = entry->key;
    const bool usedDefault = usedDefaults.contains(entry->key);
    // A key whose stored value was unusable is treated as if nothing were stored, so the record
    // shows the default the run used and not the rejected value.
    if (const auto value = usedDefault ? std::nullopt : store.valueForKey(entry->key)) {
      describeStoredValue(*value, reading);
    } else {
      reading.kind = kindName(entry->kind);
      reading.value = fallbackValue(*entry);
    }
    // The set is checked before the store is asked, because the unusable value may still be stored
    // and would be reported as coming from the file.
    reading.source = usedDefault ? "default"
                                 : sourceName(store.sourceOfKey(entry->key), defaultedAtStart.contains(entry->key));
    readings.push_back(std::move(reading));
  }
  return readings;
}

void describeCatalogue(const Catalogue& catalogue, RunProvenance& provenance) {
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(catalogue.path, ec);
  // Normalising works on the text alone and does not resolve symbolic links: "runs/../cat.txt"
  // under "/data" becomes "/data/cat.txt". If no absolute path can be formed, the path is kept as
  // it was given.
  provenance.cataloguePath = (ec ? catalogue.path : whole.lexically_normal()).string();
  provenance.catalogueSha256 = catalogue.sha256;
  provenance.catalogueThresholdLine = catalogue.thresholdLine;
}

RunProvenance::InputFile inputFile(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  RunProvenance::InputFile file{path.string(), std::nullopt, std::nullopt};
  // The error_code overload does not throw, and on failure the size stays absent, which keeps an
  // unexaminable file distinct from an empty one with size 0. The modification time is left absent
  // in both cases.
  if (!ec) file.size = static_cast<std::int64_t>(size);
  return file;
}

RunProvenance::InputFile inputFile(const std::filesystem::path& path, std::int64_t size,
                                   std::chrono::system_clock::time_point modified) {
  return {path.string(), size, isoUtcTime(modified)};
}

PlainValue provenanceValue(const RunProvenance& p) {
  PlainValue::Array preferences;
  for (const auto& reading : p.preferences) {
    preferences.push_back(PlainValue::Dictionary{
        {"key", reading.key}, {"kind", reading.kind}, {"value", reading.value}, {"source", reading.source}});
  }
  PlainValue::Array patients;
  for (const auto& patient : p.patients) {
    PlainValue::Array files;
    for (const auto& file : patient.files) {
      PlainValue::Dictionary entry{{"path", file.path}};
      // An absent size or time leaves its key out of the dictionary, so readers must expect the
      // key to be missing.
      if (file.size) entry.emplace_back("size", *file.size);
      if (file.modified) entry.emplace_back("modified", *file.modified);
      files.emplace_back(std::move(entry));
    }
    patients.push_back(PlainValue::Dictionary{{"patientNo", patient.patientNo},
                                              {"status", patient.failed ? "failed" : "analysed"},
                                              {"files", PlainValue(std::move(files))},
                                              {"messages", textList(patient.messages)}});
  }
  PlainValue::Dictionary provenance{
      {"program", p.program},
      {"version", p.version},
      {"commandLine", textList(p.commandLine)},
      {"startTime", p.startTime},
      {"endTime", p.endTime},
      {"catalogue",
       PlainValue::Dictionary{
           {"path", p.cataloguePath}, {"sha256", p.catalogueSha256}, {"thresholdLine", p.catalogueThresholdLine}}},
      {"preferences", PlainValue(std::move(preferences))},
      {"patients", PlainValue(std::move(patients))},
  };
  // Absent rather than empty, so a run without notes is recorded as before.
  if (!p.notes.empty()) provenance.emplace_back("notes", textList(p.notes));
  return provenance;
}

std::string describeProvenance(const PlainValue* provenance) {
  if (!provenance) return "no provenance recorded\n";
  std::string out;
  // A container goes straight to describeLines so that its members start at the margin; a lone
  // scalar has to go through describeMember, since describeLines accepts containers only.
  if (provenance->dictionary() || provenance->array()) {
    describeLines(*provenance, 0, out);
  } else {
    describeMember(*provenance, 0, out);
  }
  return out;
}

}  // namespace tavlo
