#pragma once

#include <QWidget>

#include "ui/WindowController.h"

class QLineEdit;
class QTableView;

namespace tavlo::desktop {

class OverviewModel;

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

 signals:
  // The copy shortcut: the document window copies the report of its selection, the patient
  // chosen here, rather than the table a cell of its own.
  void copyRequested();

 private:
  void userSelectionChanged();

  WindowController& m_controller;
  OverviewModel* m_model;
  QLineEdit* m_filter;
  QTableView* m_table;
  bool m_applyingSelection = false;
};

}  // namespace tavlo::desktop
