#include "OverviewWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "QtText.h"
#include "ResultTableModel.h"
#include "StatusColourDelegate.h"
#include "document/TavloDocument.h"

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
  if (column < 0) return;
  beginResetModel();
  m_overview.sortBy(static_cast<std::size_t>(column), order == Qt::AscendingOrder);
  endResetModel();
}

OverviewWindow::OverviewWindow(WindowController& controller, QWidget* owner)
    : QWidget(owner, Qt::Window), m_controller(controller), m_model(new OverviewModel(this)) {
  setObjectName("overviewWindow");
  followOwnerTitle();
  auto* layout = new QVBoxLayout(this);
  auto* filterLabel = new QLabel(tr("&Search:"), this);
  m_filter = new QLineEdit(this);
  m_filter->setObjectName("overviewFilterField");
  m_filter->setPlaceholderText(tr("Sample, ID, number or call"));
  m_filter->setClearButtonEnabled(true);
  filterLabel->setBuddy(m_filter);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(filterLabel);
  filterRow->addWidget(m_filter, 1);
  layout->addLayout(filterRow);

  m_table = new QTableView(this);
  m_table->setObjectName("overviewTableView");
  m_table->setAccessibleName(tr("Run overview"));
  m_table->setModel(m_model);
  m_table->setItemDelegate(new StatusColourDelegate(m_table));
  m_table->setPalette(statusTablePalette(m_table->palette()));
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setTabKeyNavigation(false);
  m_table->setWordWrap(false);
  m_table->verticalHeader()->hide();
  m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_table->horizontalHeader()->setSortIndicatorShown(true);
  m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  m_table->setSortingEnabled(true);
  layout->addWidget(m_table, 1);
  setTabOrder(m_filter, m_table);

  connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_model->overview().setFilter(toStdString(text));
    m_model->reload();
    currentPatientChanged();
  });
  connect(m_model, &QAbstractItemModel::modelReset, this, &OverviewWindow::currentPatientChanged);
  connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &OverviewWindow::userSelectionChanged);
  resize(900, 420);
  patientsChanged();
}

void OverviewWindow::patientsChanged() {
  m_model->overview().setPatients(m_controller.tavloDocument().results().summaryForEachPatientMutAr);
  m_model->reload();
}

void OverviewWindow::currentPatientChanged() {
  // The patient list's selected row: the run's current patient follows it only after the view
  // has been told of the new selection.
  const std::int64_t current = m_controller.selectedRow();
  m_applyingSelection = true;
  const auto row = current < 0 ? std::nullopt : m_model->overview().rowOfPatient(static_cast<std::size_t>(current));
  if (row) {
    m_table->selectRow(static_cast<int>(*row));
  } else {
    m_table->clearSelection();
  }
  m_applyingSelection = false;
}

void OverviewWindow::userSelectionChanged() {
  if (m_applyingSelection) return;
  const QModelIndexList rows = m_table->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  m_controller.selectRowIndexes({m_model->overview().patientIndex(static_cast<std::size_t>(rows.front().row()))});
}

void OverviewWindow::followOwnerTitle() {
  if (parentWidget() != nullptr) setWindowTitle(tr("Run Overview — %1").arg(parentWidget()->windowTitle()));
}

void OverviewWindow::bringToFront() {
  show();
  raise();
  activateWindow();
}

}  // namespace tavlo::desktop
