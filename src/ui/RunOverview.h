#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calling/ResultCells.h"
#include "calling/SummaryForEachPatient.h"

namespace tavlo {

// The name a patient is shown by: the sample sheet's Sample_Name where the run had a sheet row
// with one, else the name its read-1 file begins with.
std::string shownSampleName(const SummaryForEachPatient& record);

// One column of the run overview: the patient's sample name, its sample sheet ID, its number,
// its read pairs, its mapped percentage, or the calls of one catalogue domain.
struct OverviewColumn {
  enum class Kind { sampleName, sampleId, patientNo, readPairs, mappedPercent, domain };
  Kind kind;
  std::string title;
};

struct OverviewCell {
  std::string text;
  std::optional<TextColour> colour;  // none: the table's own text colour
};

// Every patient of a run at once, one row each, sortable by any column and filtered by a search
// text. It keeps the order it shows as indices into the patient list it was given last, so a
// row always leads back to its patient.
class RunOverview {
 public:
  // Takes the patient list anew (columns, cells, then the sort and the filter applied again).
  void setPatients(const std::vector<SummaryForEachPatientPtr>& patients);
  // Sorts by `column`, numbers by value and texts alphabetically; equal rows keep the list order.
  void sortBy(std::size_t column, bool ascending);
  // Shows only the rows with `text` in a cell (letter case aside); the empty text shows all.
  void setFilter(std::string text);

  const std::vector<OverviewColumn>& columns() const { return m_columns; }
  std::size_t rowCount() const { return m_shown.size(); }
  // Row `row` as shown: its patient's index in the patient list, and a cell.
  std::size_t patientIndex(std::size_t row) const { return m_shown[row]; }
  const OverviewCell& cell(std::size_t row, std::size_t column) const { return m_cells[m_shown[row]][column]; }
  // The shown row of patient `patientIndex`; none when the filter hides it.
  std::optional<std::size_t> rowOfPatient(std::size_t patientIndex) const;
  std::optional<std::size_t> sortColumn() const { return m_sortColumn; }
  bool ascending() const { return m_ascending; }

 private:
  void arrange();

  std::vector<OverviewColumn> m_columns;
  std::vector<std::vector<OverviewCell>> m_cells;  // by patient index, then column
  std::vector<std::size_t> m_shown;
  std::optional<std::size_t> m_sortColumn;
  bool m_ascending = true;
  std::string m_filter;
};

}  // namespace tavlo
