/*
 * Shows the run's patients in a table that can be sorted and filtered, and keeps its selected row
 * in step with the controller's selected patient. New patients, a new filter text or a sort reset
 * the model, and the reset's signal then selects the current patient's row again. A click goes the
 * other way, from the table row through the overview's patient index to the controller.
 * m_applyingSelection keeps the two directions apart.
 */
#include "OverviewWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "OverviewModel.h"
#include "QtText.h"
#include "StatusColourDelegate.h"
#include "document/TavloDocument.h"

namespace tavlo::desktop {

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
  // setSortingEnabled() sorts at once by the column the indicator names. With -1 the model's
  // sort() returns early, so the rows keep their given order until a title is clicked.
  m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  m_table->setSortingEnabled(true);
  layout->addWidget(m_table, 1);
  setTabOrder(m_filter, m_table);
  // Active only while the table itself has the focus, so the search field keeps its own copy
  // shortcut.
  auto* copy = new QShortcut(QKeySequence::Copy, m_table, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copy, &QShortcut::activated, this, &OverviewWindow::copyRequested);

  connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_model->overview().setFilter(toStdString(text));
    m_model->reload();
    currentPatientChanged();
  });
  // Connected after setModel(), so the view's own reset, which drops the selection, has already
  // run when the row is selected again.
  connect(m_model, &QAbstractItemModel::modelReset, this, &OverviewWindow::currentPatientChanged);
  connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &OverviewWindow::userSelectionChanged);
  resize(900, 420);
  // Resets the model, so it comes after the connections: the first reset already selects the
  // current patient's row.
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
  // selectRow() and clearSelection() emit selectionChanged before they return; the flag makes
  // userSelectionChanged() ignore it.
  m_applyingSelection = true;
  // Nothing comes out when no patient is selected or the overview has no row for that patient;
  // either way the table's selection is cleared.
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
  // A table row is not a patient's number once the rows are sorted or filtered: with patient 7
  // sorted to the top, row 0 has to be turned back into 7.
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
