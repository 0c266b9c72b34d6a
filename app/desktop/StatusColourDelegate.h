#pragma once

#include <QStyledItemDelegate>

namespace tavlo::desktop {

// Draws a cell's status colour on a selected row too (a style would otherwise paint selected
// text in the highlight text colour) over a light selection, so that blue, red, orange and
// black stay readable whatever the palette.
class StatusColourDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The palette of a table that shows status colours: dark text on a light ground, with a light
// highlight, also under a dark application palette.
QPalette statusTablePalette(const QPalette& base);

}  // namespace tavlo::desktop
