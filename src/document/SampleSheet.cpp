/*
 * Reads the comma-separated sample sheet of a sequencing run, numbers its samples by first
 * appearance and compares them with the patients of a job. readSampleSheet checks the file's kind,
 * size and encoding and hands the text to parseSampleSheet, which gathers the lines by section;
 * samplesOf then turns the chosen section into the sheet. A problem travels back as text in place
 * of a sheet, with a line number where one line is to blame. The notes at the end look patients up
 * by number in a finished sheet.
 */
#include "document/SampleSheet.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "calling/RecordFigures.h"
#include "platform/AsciiCase.h"
#include "platform/NumberFormat.h"
#include "platform/Utf8.h"
#include "platform/WholeFileReader.h"

namespace tavlo {
namespace {

// Far more than a sheet of thousands of samples holds; a larger file is not a sample sheet.
constexpr std::size_t kMaxSampleSheetBytes = 16u << 20;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The fields of one line; false when a quoted field does not end on it.
bool splitFields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      // A quote opens a quoted part in the middle of a field too, so ab"c,d" reads as abc,d.
      quoted = true;
    } else if (c == ',') {
      // Trimming comes after the quotes are gone, so blanks at the ends of a quoted field are
      // dropped as well.
      fields.emplace_back(trimmed(field));
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no comma behind it. Adding it here also means that `fields` is never empty
  // afterwards, which sectionName needs for front().
  fields.emplace_back(trimmed(field));
  return !quoted;
}

// "[Data]" and the like: the section's name.
std::optional<std::string_view> sectionName(const std::vector<std::string>& fields) {
  // Further fields on the line are ignored, so a section line padded with commas, as in
  // "[Data],,,", is still recognised.
  const std::string_view first = fields.front();
  if (first.size() < 2 || first.front() != '[' || first.back() != ']') return std::nullopt;
  return first.substr(1, first.size() - 2);
}

bool allEmpty(const std::vector<std::string>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); });
}

struct Line {
  std::size_t number;
  std::vector<std::string> fields;
};

// The lines of every section by name, each without the section's own line; empty lines left out.
struct Sections {
  // A section name that occurs twice gets two entries, and `find` returns the first.
  std::vector<std::pair<std::string, std::vector<Line>>> byName;
  const std::vector<Line>* find(std::string_view name) const {
    for (const auto& [own, lines] : byName)
      if (platform::equalsIgnoringAsciiCase(own, name)) return &lines;
    return nullptr;
  }
};

SampleSheetParse failure(std::size_t line, const std::string& what) {
  return {std::nullopt, "line " + formatLong(static_cast<std::int64_t>(line)) + ": " + what};
}

std::optional<std::size_t> columnOf(const std::vector<std::string>& header, std::string_view name) {
  for (std::size_t i = 0; i < header.size(); ++i)
    if (platform::equalsIgnoringAsciiCase(header[i], name)) return i;
  return std::nullopt;
}

SampleSheetParse samplesOf(const std::vector<Line>& lines, std::string_view section, const std::string& path) {
  // A section without lines is a sheet with no samples, not a problem.
  if (lines.empty()) return {SampleSheet{path, {}}, {}};
  // The first non-empty line of the section names the columns, which may stand in any order.
  // Sample_Name and Sample_Project may be missing.
  const Line& header = lines.front();
  const auto idColumn = columnOf(header.fields, "Sample_ID");
  if (!idColumn) return failure(header.number, "the [" + std::string(section) + "] section has no Sample_ID column");
  const auto nameColumn = columnOf(header.fields, "Sample_Name");
  const auto projectColumn = columnOf(header.fields, "Sample_Project");
  // A row shorter than the header, or a column the sheet lacks, reads as empty text.
  const auto field = [](const Line& line, std::optional<std::size_t> column) {
    return column && *column < line.fields.size() ? line.fields[*column] : std::string();
  };
  SampleSheet sheet{path, {}};
  // The IDs met so far. Rows with the IDs A, A, B give sample 1 = A and sample 2 = B, and A keeps
  // the name and project of its first row.
  std::set<std::string, std::less<>> seen;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Line& row = lines[i];
    SampleIdentity sample{field(row, idColumn), field(row, nameColumn), field(row, projectColumn)};
    if (sample.id.empty()) return failure(row.number, "a sample row has no Sample_ID");
    // A sample on several lanes has a row per lane and one number.
    if (seen.insert(sample.id).second) sheet.samples.push_back(std::move(sample));
  }
  return {std::move(sheet), {}};
}

std::optional<std::int64_t> sampleNumber(const std::string& patientNo) {
  const std::optional<std::int64_t> value = parseLong(patientNo);
  return value && *value >= 1 ? value : std::nullopt;
}

}  // namespace

const SampleIdentity* SampleSheet::sample(std::int64_t sampleNo) const {
  // Negative numbers are ruled out first, so the cast to unsigned keeps the value. With three
  // samples, 1 to 3 are found and 0 and 4 are not.
  if (sampleNo < 1 || static_cast<std::uint64_t>(sampleNo) > samples.size()) return nullptr;
  return &samples[static_cast<std::size_t>(sampleNo - 1)];
}

const SampleIdentity* SampleSheet::sampleOfPatient(const std::string& patientNo) const {
  const auto number = sampleNumber(patientNo);
  return number ? sample(*number) : nullptr;
}

SampleSheetParse parseSampleSheet(const std::string& text, const std::string& path) {
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);  // spreadsheet programs write one
  Sections sections;
  // Points into the last element of `byName`. Growing that vector may move its elements, so the
  // pointer is set anew straight after each emplace_back.
  std::vector<Line>* current = nullptr;
  std::vector<std::string> fields;
  // Empty lines are counted too, so the numbers in messages are those a text editor shows.
  for (std::size_t number = 1; !rest.empty(); ++number) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos) return failure(number, "it holds a NUL byte");
    // This applies to the whole text: an open quote in a section that is not used still rejects
    // the sheet.
    if (!splitFields(line, fields)) return failure(number, "a quoted field does not end on its line");
    if (allEmpty(fields)) continue;
    if (const auto name = sectionName(fields)) {
      sections.byName.emplace_back(std::string(*name), std::vector<Line>());
      current = &sections.byName.back().second;
    } else if (current != nullptr) {
      // Lines before the first section line belong to no section and are dropped.
      current->push_back({number, fields});
    }
  }
  // The order is the preference: a [BCLConvert_Data] section is taken even if it is empty and a
  // [Data] section has rows.
  for (const std::string_view section : {"BCLConvert_Data", "Data"}) {
    if (const std::vector<Line>* lines = sections.find(section)) return samplesOf(*lines, section, path);
  }
  return {std::nullopt, "it has no [Data] or [BCLConvert_Data] section"};
}

SampleSheetParse readSampleSheet(const std::string& path) {
  std::string bytes;
  int error = 0;
  switch (platform::readWholeRegularFile(path, bytes, kMaxSampleSheetBytes, error)) {
    case platform::WholeFileResult::read: break;
    case platform::WholeFileResult::notRegularFile: return {std::nullopt, "it is not a regular file"};
    case platform::WholeFileResult::tooLarge:
      return {std::nullopt, "it is larger than the " + formatLong(kMaxSampleSheetBytes >> 20) + " MiB a sample sheet may have"};
    case platform::WholeFileResult::cannotOpen:
    case platform::WholeFileResult::cannotRead: return {std::nullopt, std::generic_category().message(error)};
  }
  if (const auto at = platform::firstNonUtf8Byte(bytes)) {
    const auto line = 1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*at), '\n');
    return failure(static_cast<std::size_t>(line), "it is not UTF-8 text");
  }
  return parseSampleSheet(bytes, path);
}

std::optional<std::string> findSampleSheet(const std::string& folder) {
  std::error_code error;
  // Made absolute and normalised so that parent_path climbs real folders; a relative "run" would
  // have an empty parent at once.
  std::filesystem::path at = std::filesystem::absolute(folder, error).lexically_normal();
  if (error) return std::nullopt;
  if (!at.has_filename()) at = at.parent_path();  // "run/" names the folder run
  // Looks in the folder itself and up to three above it, four places at most, nearest first.
  for (int above = 0; above <= kSampleSheetFoldersAbove; ++above) {
    const std::filesystem::path candidate = at / kSampleSheetName;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    // The root is its own parent, so the climb ends there.
    if (at == at.parent_path()) break;
    at = at.parent_path();
  }
  return std::nullopt;
}

std::vector<std::string> sampleSheetNotes(const SampleSheet& sheet, const std::vector<SheetPatient>& patients,
                                          bool wholeRun) {
  std::vector<std::string> notes;
  std::set<std::int64_t> numbersWithPairs;
  for (const SheetPatient& patient : patients) {
    // Recorded before the row is looked up, for the search for rows without a pair below.
    if (const auto number = sampleNumber(patient.patientNo)) numbersWithPairs.insert(*number);
    const SampleIdentity* row = sheet.sampleOfPatient(patient.patientNo);
    if (row == nullptr) {
      notes.push_back("The sample sheet " + sheet.path + " has no row for patient " + patient.patientNo + " (" +
                      patient.read1Name + ").");
      continue;
    }
    const std::string named = sampleName(patient.read1Name);
    // Agreement with either the ID or the name is enough.
    if (named != row->id && named != row->name) {
      notes.push_back("Patient " + patient.patientNo + "'s files are named " + named + ", but the sample sheet " +
                      sheet.path + " has " + (row->name.empty() ? "" : row->name + ", ") + "ID " + row->id +
                      " for sample " + patient.patientNo + ".");
    }
  }
  // A job on a single pair skips this, or it would report the sheet's other samples as missing.
  if (wholeRun) {
    for (std::size_t i = 0; i < sheet.samples.size(); ++i) {
      const auto number = static_cast<std::int64_t>(i + 1);
      if (numbersWithPairs.count(number) != 0) continue;
      notes.push_back("The sample sheet " + sheet.path + " names sample " + formatLong(number) + " (ID " +
                      sheet.samples[i].id + "), but no pair of files in the run folder has its number.");
    }
  }
  return notes;
}

std::string unusableSampleSheetNote(const std::string& path, const std::string& problem) {
  return "The sample sheet " + path + " cannot be used (" + problem + "); the patients are named by their files only.";
}

}  // namespace tavlo
