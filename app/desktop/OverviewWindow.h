#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "ui/RunOverview.h"
#include "ui/WindowController.h"

class QLineEdit;
class QTableView;

namespace tavlo::desktop {

// The run overview's rows as the core arranges them.
class OverviewModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit OverviewModel(QObject* parent) : QAbstractTableModel(parent) {}

  RunOverview& overview() { return m_overview; }
  // The overview has been rearranged: every row is asked for again.
  void reload();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  RunOverview m_overview;
};

// A window of its own beside the document window with every patient of the run at once, sorted
// by a click on a column's title and filtered by a search field. Selecting a row makes that
// patient the one the document window shows.
class OverviewWindow final : public QWidget {
  Q_OBJECT

 public:
  OverviewWindow(WindowController& controller, QWidget* owner);

  // The patient list has changed.
  void patientsChanged();
  // The patient list's selection has changed: the row of its selected patient is selected.
  void currentPatientChanged();
  void bringToFront();
  // Titles itself after the document window it belongs to.
  void followOwnerTitle();

  QLineEdit& filterField() const { return *m_filter; }
  QTableView& overviewTableView() const { return *m_table; }
  OverviewModel& model() const { return *m_model; }

 private:
  void userSelectionChanged();

  WindowController& m_controller;
  OverviewModel* m_model;
  QLineEdit* m_filter;
  QTableView* m_table;
  bool m_applyingSelection = false;
};

}  // namespace tavlo::desktop
