/*
 * Serves one of the window controller's tables to a Qt view. The model keeps only the column
 * identifiers and titles; row counts, texts and colours are asked of the controller at each
 * request, so reload() must follow a change there. The constructor reads the columns from the
 * view's properties once, which means the layout has to set them before the model is made.
 * attachTo() then installs the model and the shared look on the view.
 */
#include "ResultTableModel.h"

#include <QColor>
#include <QHeaderView>
#include <QTableView>

#include "QtText.h"
#include "StatusColourDelegate.h"

namespace tavlo::desktop {

QColor qColorOf(TextColour colour) {
  const RgbColour rgb = rgbOf(colour);
  // Takes each channel as a fraction from 0 to 1, not as 0 to 255.
  return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green), static_cast<float>(rgb.blue));
}

ResultTableModel::ResultTableModel(const WindowController& controller, TableId table, const QTableView& view,
                                   QObject* parent)
    : QAbstractTableModel(parent), m_controller(controller), m_table(table) {
  // The place in this list is the column number, so "columnTitles" has to follow the same order.
  for (const QString& identifier : view.property("columnIdentifiers").toStringList())
    m_columnIdentifiers.push_back(toStdString(identifier));
  m_columnTitles = view.property("columnTitles").toStringList();
}

void ResultTableModel::attachTo(QTableView& view) {
  view.setModel(this);
  // A view does not take ownership of its delegate; the parent given here is what frees it.
  view.setItemDelegate(new StatusColourDelegate(&view));
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setSelectionMode(m_table == TableId::patientsNo ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab moves on to the next control; the arrow keys move within the table.
  view.setTabKeyNavigation(false);
  view.setWordWrap(false);
  view.verticalHeader()->hide();
  // Every column as wide as its texts, the last one taking the room that is left.
  view.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view.horizontalHeader()->setStretchLastSection(true);
  view.horizontalHeader()->setHighlightSections(false);
}

int ResultTableModel::columnOf(std::string_view identifier) const {
  for (std::size_t column = 0; column < m_columnIdentifiers.size(); ++column)
    if (m_columnIdentifiers[column] == identifier) return static_cast<int>(column);
  return -1;
}

void ResultTableModel::reload() {
  // The controller's data has already changed by now. The empty reset only makes the views ask
  // again, and it drops their selection, which the owner of the view has to restore.
  beginResetModel();
  endResetModel();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_controller.numberOfRowsInTableView(m_table));
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columnIdentifiers.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The controller knows columns by identifier, not by position: the view's column 2 becomes the
  // third identifier of the list.
  const std::string& column = m_columnIdentifiers[static_cast<std::size_t>(index.column())];
  const auto row = static_cast<std::size_t>(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return toQString(m_controller.objectValue(m_table, column, row));
    case Qt::ForegroundRole:
      if (auto colour = m_controller.textColourForCell(m_table, column, row)) return qColorOf(*colour);
      // No colour of its own: the cell is left to the drawing side's default.
      return {};
    default: return {};
  }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Checked against the titles and not the identifiers, so a column without a title gets an empty
  // value instead of reading past the list.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columnTitles.size())
    return {};
  return m_columnTitles[section];
}

}  // namespace tavlo::desktop
