/*
 * Shows the controller's popover entries and comment in a popup next to a table row. Each showing
 * first reloads the contents, then sizes the popup to them and only then places it, as the place
 * depends on the final size.
 */
#include "ResultPopover.h"

#include <QHeaderView>
#include <QScreen>
#include <QTableView>

#include "QtText.h"
#include "ResultTableModel.h"
#include "ui_ResultPopover.h"

namespace tavlo::desktop {

ResultPopover::ResultPopover(const WindowController& controller, QWidget* owner)
    : QFrame(owner, Qt::Popup), m_controller(controller), m_layout(std::make_unique<Ui::ResultPopover>()) {
  m_layout->setupUi(this);
  // Must follow setupUi(), since the model reads its columns from the table view's properties.
  m_model = new ResultTableModel(controller, TableId::popover, *m_layout->popoverTableView, this);
  m_model->attachTo(*m_layout->popoverTableView);
  // Must follow attachTo(), which sets single selection for this table.
  m_layout->popoverTableView->setSelectionMode(QAbstractItemView::NoSelection);
}

ResultPopover::~ResultPopover() = default;

void ResultPopover::reload() {
  m_model->reload();
  m_layout->popoverCommentTextField->setText(toQString(m_controller.popoverCommentText()));
  m_layout->popoverCommentTextField->setVisible(!m_controller.popoverCommentText().empty());
}

void ResultPopover::showBeside(QTableView& view, const QRect& anchor) {
  reload();
  QTableView& table = *m_layout->popoverTableView;
  const int rowsHeight = table.verticalHeader()->length() + table.horizontalHeader()->height() + 2 * table.frameWidth();
  // Room for all rows up to a limit: 300 pixels of rows ask for 300, 600 for only 420.
  table.setMinimumHeight(qMin(rowsHeight, 420));
  adjustSize();
  show();

  constexpr int kGap = 4;  // between the row and the popover
  const QPoint anchorLeft = view.viewport()->mapToGlobal(anchor.topLeft());
  const QPoint anchorRight = view.viewport()->mapToGlobal(QPoint(anchor.right() + 1, anchor.center().y()));
  const QSize size = frameGeometry().size();
  QPoint topLeft(anchorRight.x() + kGap, anchorRight.y() - size.height() / 2);
  if (const QScreen* screen = view.screen()) {
    const QRect room = screen->availableGeometry();
    // With the screen ending at 1919, a popover 300 wide and a row from 1500 to 1800, 1804 + 300
    // is too far right, so the popover goes to 1500 - 4 - 300 = 1196.
    if (topLeft.x() + size.width() > room.right()) topLeft.setX(anchorLeft.x() - kGap - size.width());
    // The qMax keeps the upper bound from falling below the lower one: a popover taller than the
    // screen starts at its top.
    topLeft.setY(qBound(room.top(), topLeft.y(), qMax(room.top(), room.bottom() - size.height())));
  }
  move(topLeft);
}

QTableView& ResultPopover::popoverTableView() const { return *m_layout->popoverTableView; }
QLabel& ResultPopover::popoverCommentTextField() const { return *m_layout->popoverCommentTextField; }

}  // namespace tavlo::desktop
