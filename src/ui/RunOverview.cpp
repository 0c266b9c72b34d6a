/*
 * Turns the patients of a run into a table of texts and keeps the order in which its rows are
 * shown. Taking a patient list builds the columns, then one cell per column for each patient;
 * sorting and filtering afterwards work on those stored texts and do not read the records again.
 * Both end in arrange(), which rebuilds the list of shown patient indices while the cells stay
 * where they are. A record that changes later shows its new values only after setPatients is
 * called again.
 */
#include "ui/RunOverview.h"

#include <algorithm>
#include <charconv>

#include "calling/RecordFigures.h"
#include "calling/Vocabulary.h"
#include "platform/NumberFormat.h"

namespace tavlo {
namespace {

namespace v = vocabulary;

// A cell's call: what the row says, with what it was found by where the row has it.
std::string callOf(const ReportGermlineDNA& row) { return row.allelicType; }

// The ratio is added to a positive call only: "Positive" with ratio "0.12" reads "Positive 0.12",
// while another diagnosis stands alone even if the row has a ratio.
std::string callOf(const ReportSomaticDNA& row) {
  return row.diagnosis == v::kPositive && !row.mutantCellRatio.empty() ? row.diagnosis + " " + row.mutantCellRatio
                                                                       : row.diagnosis;
}

template <typename RnaRow>
std::string rnaCallOf(const RnaRow& row) {
  return row.numberOfReads.empty() ? row.diagnosis : row.diagnosis + " (" + row.numberOfReads + " reads)";
}
std::string callOf(const ReportGermlineRNA& row) { return rnaCallOf(row); }
std::string callOf(const ReportSomaticRNA& row) { return rnaCallOf(row); }

// These overloads give the four row types one interface, so that addRows can be written once for
// all of them.
const std::string& placeOf(const ReportGermlineDNA& row) { return row.areaSearched; }
const std::string& placeOf(const ReportSomaticDNA& row) { return row.areaSearched; }
const std::string& placeOf(const ReportGermlineRNA& row) { return row.gene; }
const std::string& placeOf(const ReportSomaticRNA& row) { return row.gene; }

// Needed although germline DNA rows are not coloured: addRows tests `coloured` at run time, so its
// call of diagnosisOf is compiled for this row type too. Being no template, this overload is
// preferred to the one below.
const std::string& diagnosisOf(const ReportGermlineDNA& row) { return row.allelicType; }
template <typename Row>
const std::string& diagnosisOf(const Row& row) {
  return row.diagnosis;
}

// The more telling of two colours: a finding (red) before a warning (orange) before a clear
// result (blue) before anything else.
int weightOf(TextColour colour) {
  switch (colour) {
    case TextColour::red: return 3;
    case TextColour::orange: return 2;
    case TextColour::blue: return 1;
    case TextColour::black: break;
  }
  return 0;
}

// What the rows of one domain add up to; `colour` stays empty until a coloured row has been added.
struct DomainCell {
  std::vector<std::string> calls;
  std::optional<TextColour> colour;
};

// The rows of `rows` made from `domain`, into `cell`; germline DNA rows are not coloured, as in
// their result table.
template <typename Rows>
void addRows(const Rows& rows, const MutDomain& domain, bool coloured, DomainCell& cell) {
  for (const auto& row : rows) {
    // Compares addresses, not names: a row belongs to the very domain object it was made from.
    if (row->mutDomain.get() != &domain) continue;
    const std::string call = callOf(*row);
    // A row found at a place named otherwise than the domain has that place put before its call,
    // so the column title alone need not explain it.
    cell.calls.push_back(placeOf(*row) == domain.name ? call : placeOf(*row) + ": " + call);
    if (!coloured) continue;
    const TextColour colour = textColourForResultText(diagnosisOf(*row));
    // The first coloured row sets the colour and later ones replace it only if they weigh more:
    // blue, red, orange ends as red.
    if (!cell.colour || weightOf(colour) > weightOf(*cell.colour)) cell.colour = colour;
  }
}

// Gathers the calls of all four result lists for a domain. A record without that domain, or
// without rows for it, gives an empty text and no colour.
OverviewCell domainCell(const SummaryForEachPatient& record, const std::string& domainName) {
  DomainCell cell;
  for (const MutDomainPtr& domain : record.mutDomains) {
    if (domain->name != domainName) continue;
    addRows(record.germlineDNAResultMutAr, *domain, false, cell);
    addRows(record.somaticDNAResultMutAr, *domain, true, cell);
    addRows(record.germlineRNAResultMutAr, *domain, true, cell);
    addRows(record.somaticRNAResultMutAr, *domain, true, cell);
  }
  std::string text;
  // Two calls "Negative" and "Positive 0.12" become "Negative; Positive 0.12".
  for (const std::string& call : cell.calls) text += (text.empty() ? "" : "; ") + call;
  return {text, cell.colour};
}

OverviewCell cellOf(const SummaryForEachPatient& record, const OverviewColumn& column) {
  switch (column.kind) {
    case OverviewColumn::Kind::sampleName: return {shownSampleName(record), std::nullopt};
    case OverviewColumn::Kind::sampleId: return {record.sample ? record.sample->id : "", std::nullopt};
    case OverviewColumn::Kind::patientNo: return {record.patientNo, std::nullopt};
    case OverviewColumn::Kind::readPairs: return {formatLong(record.totalNumberOfReads), std::nullopt};
    case OverviewColumn::Kind::mappedPercent: return {mappedPercent(record) + "%", std::nullopt};
    case OverviewColumn::Kind::domain: break;
  }
  // A domain column is looked up by its title, so the title must remain the exact domain name.
  return domainCell(record, column.title);
}

bool isNumeric(OverviewColumn::Kind kind) {
  return kind == OverviewColumn::Kind::patientNo || kind == OverviewColumn::Kind::readPairs ||
         kind == OverviewColumn::Kind::mappedPercent;
}

// The number a numeric cell begins with; none for a text that holds none (it sorts last).
std::optional<double> leadingNumber(const std::string& text) {
  double value = 0.0;
  // Reads as far as the number goes and ignores the rest, so "87.5%" gives 87.5.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// Folds the letters A to Z only; other bytes, such as those of accented UTF-8 letters, stay as
// they are. The unsigned parameter keeps bytes above 127 from turning negative.
std::string folded(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return lower;
}

}  // namespace

std::string shownSampleName(const SummaryForEachPatient& record) {
  if (record.sample && !record.sample->name.empty()) return record.sample->name;
  return sampleName(record);
}

void RunOverview::setPatients(const std::vector<SummaryForEachPatientPtr>& patients) {
  m_columns = {{OverviewColumn::Kind::sampleName, "Sample"},
               {OverviewColumn::Kind::sampleId, "ID"},
               {OverviewColumn::Kind::patientNo, "Patient"},
               {OverviewColumn::Kind::readPairs, "Read pairs"},
               {OverviewColumn::Kind::mappedPercent, "Mapped"}};
  // Every domain once, in catalogue order; a document's records share one catalogue.
  for (const SummaryForEachPatientPtr& record : patients) {
    for (const MutDomainPtr& domain : record->mutDomains) {
      // The kind is compared as well as the title, so that a domain named like a fixed column, say
      // "ID", still gets its own.
      const bool known = std::any_of(m_columns.begin(), m_columns.end(), [&](const OverviewColumn& column) {
        return column.kind == OverviewColumn::Kind::domain && column.title == domain->name;
      });
      if (!known) m_columns.push_back({OverviewColumn::Kind::domain, domain->name});
    }
  }
  // The columns must be complete by now, since each row gets one cell for each of them and cell()
  // indexes by column number.
  m_cells.clear();
  for (const SummaryForEachPatientPtr& record : patients) {
    std::vector<OverviewCell>& row = m_cells.emplace_back();
    for (const OverviewColumn& column : m_columns) row.push_back(cellOf(*record, column));
  }
  // The sort is remembered by column number, which a list with fewer domains may no longer have;
  // the list order then applies.
  if (m_sortColumn && *m_sortColumn >= m_columns.size()) m_sortColumn.reset();
  arrange();
}

void RunOverview::sortBy(std::size_t column, bool ascending) {
  if (column >= m_columns.size()) return;
  m_sortColumn = column;
  m_ascending = ascending;
  arrange();
}

void RunOverview::setFilter(std::string text) {
  // Folded once here, so arrange() needs to fold the cells only.
  m_filter = folded(text);
  arrange();
}

// Searches the shown order: with patients 2 and 0 shown in that order, patient 0 is in row 1 and
// patient 1 has none.
std::optional<std::size_t> RunOverview::rowOfPatient(std::size_t patientIndex) const {
  const auto found = std::find(m_shown.begin(), m_shown.end(), patientIndex);
  if (found == m_shown.end()) return std::nullopt;
  return static_cast<std::size_t>(found - m_shown.begin());
}

// Starts from the list order each time instead of re-sorting the rows on show, so equal rows fall
// back to the list order and not to that of an earlier sort.
void RunOverview::arrange() {
  m_shown.clear();
  for (std::size_t patient = 0; patient < m_cells.size(); ++patient) {
    const auto& cells = m_cells[patient];
    const bool matches = m_filter.empty() || std::any_of(cells.begin(), cells.end(), [&](const OverviewCell& cell) {
                           return folded(cell.text).find(m_filter) != std::string::npos;
                         });
    if (matches) m_shown.push_back(patient);
  }
  if (!m_sortColumn) return;
  const std::size_t column = *m_sortColumn;
  const bool numeric = isNumeric(m_columns[column].kind);
  // Whether patient a goes before patient b in ascending order; cells without a number last.
  const auto before = [&](std::size_t a, std::size_t b) {
    const std::string& textA = m_cells[a][column].text;
    const std::string& textB = m_cells[b][column].text;
    if (numeric) {
      const auto numberA = leadingNumber(textA);
      const auto numberB = leadingNumber(textB);
      // By value 9 goes before 10, which as texts would be the other way round. Two cells without
      // a number count as equal.
      if (numberA && numberB) return *numberA < *numberB;
      return numberA.has_value() && !numberB.has_value();
    }
    return folded(textA) < folded(textB);
  };
  // Descending order swaps the arguments instead of negating the answer, because equal rows must
  // give false both ways for the sort to be valid and stable.
  std::stable_sort(m_shown.begin(), m_shown.end(),
                   [&](std::size_t a, std::size_t b) { return m_ascending ? before(a, b) : before(b, a); });
}

}  // namespace tavlo
