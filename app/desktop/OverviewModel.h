#pragma once

#include <QAbstractTableModel>

#include "ui/RunOverview.h"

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

}  // namespace tavlo::desktop
