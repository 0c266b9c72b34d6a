/*
 * Feeds the run overview to a Qt table view. Row count, cells and titles are read from the held
 * RunOverview whenever the view asks, and the model keeps no copy of them. Whoever changes that
 * RunOverview through overview() must call reload() afterwards, while sort() rearranges it and
 * resets the model itself.
 */
#include "OverviewModel.h"

#include <QColor>

#include "QtText.h"
#include "ResultTableModel.h"

namespace tavlo::desktop {

void OverviewModel::reload() {
  beginResetModel();
  endResetModel();
}

int OverviewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_overview.rowCount());
}

int OverviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_overview.columns().size());
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const OverviewCell& cell =
      m_overview.cell(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column()));
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return toQString(cell.text);
    case Qt::ForegroundRole: return cell.colour ? QVariant(qColorOf(*cell.colour)) : QVariant();
    default: return {};
  }
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= static_cast<int>(m_overview.columns().size()))
    return {};
  return toQString(m_overview.columns()[static_cast<std::size_t>(section)].title);
}

void OverviewModel::sort(int column, Qt::SortOrder order) {
  // Qt passes -1 for "no sort column". Cast to std::size_t it would become a huge column number,
  // so the order is left as it is.
  if (column < 0) return;
  beginResetModel();
  m_overview.sortBy(static_cast<std::size_t>(column), order == Qt::AscendingOrder);
  endResetModel();
}

}  // namespace tavlo::desktop
