#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <vector>

#include "ui/WindowController.h"

class QTableView;

namespace tavlo::desktop {

// One of a window's tables, served by the window controller at the moment the view asks.
// Its columns are the identifiers "0".."3" that the layout gives the table view in its
// "columnIdentifiers" property, titled by its "columnTitles".
class ResultTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  ResultTableModel(const WindowController& controller, TableId table, const QTableView& view, QObject* parent);

  // Sets `view` up on this model: its columns, selection and the status colours.
  void attachTo(QTableView& view);
  // The column whose identifier is `identifier`, -1 when the table has none.
  int columnOf(std::string_view identifier) const;
  // The controller's data has changed: every row and cell is asked for again.
  void reload();

  TableId table() const { return m_table; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const WindowController& m_controller;
  TableId m_table;
  std::vector<std::string> m_columnIdentifiers;
  QStringList m_columnTitles;
};

// The colour a status colour is drawn in.
QColor qColorOf(TextColour colour);

}  // namespace tavlo::desktop
