/*
 * Keeps status colours legible in tables: the delegate puts a cell's foreground colour into both
 * the normal and the selected text roles, while statusTablePalette supplies the fixed light
 * backgrounds behind them.
 */
#include "StatusColourDelegate.h"

#include <QPalette>

namespace tavlo::desktop {

void StatusColourDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const QVariant colour = index.data(Qt::ForegroundRole);
  // A cell without a foreground colour keeps the palette's text colours, which are black in a
  // table using statusTablePalette.
  if (!colour.isValid()) return;
  const QBrush brush = qvariant_cast<QBrush>(colour);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    option->palette.setBrush(group, QPalette::Text, brush);
    option->palette.setBrush(group, QPalette::HighlightedText, brush);
  }
}

QPalette statusTablePalette(const QPalette& base) {
  QPalette palette = base;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, QColor(0xff, 0xff, 0xff));
    palette.setColor(group, QPalette::AlternateBase, QColor(0xf3, 0xf3, 0xf3));
    palette.setColor(group, QPalette::Text, QColor(0x00, 0x00, 0x00));
    palette.setColor(group, QPalette::Highlight, QColor(0xcc, 0xdc, 0xf2));
    palette.setColor(group, QPalette::HighlightedText, QColor(0x00, 0x00, 0x00));
  }
  return palette;
}

}  // namespace tavlo::desktop
