/*
 * Fills the result detail from the controller, places it beside a table row within the screen and
 * closes it on Escape or a press outside. showBeside() loads the data first, because the size and
 * then the position depend on it, and installs an event filter on the whole application once the
 * window is shown. hideEvent() undoes this: it removes the filter and gives the focus back to the
 * table the detail was opened from.
 */
#include "ResultPopover.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>

#include "CountChart.h"
#include "QtText.h"
#include "ResultTableModel.h"
#include "ui_ResultPopover.h"

namespace tavlo::desktop {

ResultPopover::ResultPopover(const WindowController& controller, QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint),
      m_controller(controller),
      m_layout(std::make_unique<Ui::ResultPopover>()) {
  m_layout->setupUi(this);
  m_model = new ResultTableModel(controller, TableId::popover, *m_layout->popoverTableView, this);
  m_model->attachTo(*m_layout->popoverTableView);
  // Has to follow attachTo(), which sets single selection for this table.
  m_layout->popoverTableView->setSelectionMode(QAbstractItemView::NoSelection);
  m_layout->popoverTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

ResultPopover::~ResultPopover() = default;

void ResultPopover::reload() {
  m_model->reload();
  m_layout->popoverCommentTextField->setText(toQString(m_controller.popoverCommentText()));
  m_layout->popoverCommentTextField->setVisible(!m_controller.popoverCommentText().empty());
  m_layout->popoverFiguresTextField->setText(toQString(m_controller.popoverFiguresText()));
  m_layout->popoverCountChart->setBars(m_controller.popoverCountBars());
}

void ResultPopover::showBeside(QTableView& view, const QRect& row) {
  reload();
  QTableView& table = *m_layout->popoverTableView;
  // As tall and as wide as its rows and columns, up to a part of the screen.
  table.resizeColumnsToContents();
  // The header lengths are the sums of all row heights and column widths; the frame is counted on
  // both sides.
  const int rowsHeight = table.verticalHeader()->length() + table.horizontalHeader()->height() + 2 * table.frameWidth();
  const int columnsWidth = table.horizontalHeader()->length() + 2 * table.frameWidth();
  table.setFixedHeight(qMin(rowsHeight, 360));
  table.setMinimumWidth(qMin(columnsWidth, 600));
  adjustSize();
  resize(sizeHint());

  constexpr int kGap = 4;  // between the row and the detail
  const QRect rowOnScreen(view.viewport()->mapToGlobal(row.topLeft()), row.size());
  const QSize size = frameGeometry().size();
  // QRect::right() is the last pixel inside the row, hence the + 1. A row ending at pixel 499 puts
  // the detail at x = 499 + 1 + 4 = 504; with the row's centre at y 300 and a height of 200 it
  // starts at y 200.
  QPoint topLeft(rowOnScreen.right() + 1 + kGap, rowOnScreen.center().y() - size.height() / 2);
  if (const QScreen* screen = view.screen()) {
    const QRect room = screen->availableGeometry();
    // Too wide for the right side, it goes to the left of the row: at x 1600 a 400 wide detail
    // would reach 2000 on a screen ending at 1919, so with the row starting at 700 it moves to 700
    // - 4 - 400 = 296.
    if (topLeft.x() + size.width() > room.right()) topLeft.setX(rowOnScreen.left() - kGap - size.width());
    if (topLeft.x() < room.left()) {
      // No room on either side: below the row, or above it.
      topLeft.setX(qBound(room.left(), rowOnScreen.left(), qMax(room.left(), room.right() - size.width())));
      topLeft.setY(rowOnScreen.bottom() + 1 + kGap);
      if (topLeft.y() + size.height() > room.bottom()) topLeft.setY(rowOnScreen.top() - kGap - size.height());
    } else {
      // Shifted up or down to stay on the screen. qMax keeps the upper bound from falling below
      // the lower one when the detail is taller than the screen; its top edge then stays visible.
      topLeft.setY(qBound(room.top(), topLeft.y(), qMax(room.top(), room.bottom() - size.height())));
    }
  }
  move(topLeft);
  // A QPointer, so it turns null should the table be destroyed while the detail is open.
  m_returnFocusTo = &view;
  show();
  raise();
  activateWindow();
  m_layout->popoverTableView->setFocus();
  // Opening the detail for another row while it is shown does not double the filter: Qt moves one
  // that is already installed.
  qApp->installEventFilter(this);
}

bool ResultPopover::eventFilter(QObject* watched, QEvent* event) {
  // A press anywhere outside the detail closes it, as a transient popover does.
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    const auto* widget = static_cast<QWidget*>(watched);
    // The press is not consumed, so the widget under the mouse still gets it.
    if (widget->window() != this) close();
  }
  // Escape closes it wherever the keyboard is, before the window's own Cancel takes the key.
  const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
  if (key && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
    // Accepting the ShortcutOverride makes Qt deliver Escape as an ordinary key press instead of
    // triggering a shortcut. That key press then closes the detail and is consumed.
    event->accept();
    if (event->type() == QEvent::KeyPress) close();
    return event->type() == QEvent::KeyPress;
  }
  return QFrame::eventFilter(watched, event);
}

void ResultPopover::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    close();
    return;
  }
  QFrame::keyPressEvent(event);
}

void ResultPopover::hideEvent(QHideEvent* event) {
  // Left installed, the filter would go on taking Escape from the whole application while the
  // detail is hidden.
  qApp->removeEventFilter(this);
  if (m_returnFocusTo != nullptr && m_returnFocusTo->isVisible()) {
    m_returnFocusTo->window()->activateWindow();
    m_returnFocusTo->setFocus();
  }
  QFrame::hideEvent(event);
}

QTableView& ResultPopover::popoverTableView() const { return *m_layout->popoverTableView; }
QLabel& ResultPopover::popoverCommentTextField() const { return *m_layout->popoverCommentTextField; }
QLabel& ResultPopover::popoverFiguresTextField() const { return *m_layout->popoverFiguresTextField; }
CountChart& ResultPopover::countChart() const { return *m_layout->popoverCountChart; }

}  // namespace tavlo::desktop
