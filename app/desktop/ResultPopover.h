#pragma once

#include <QFrame>
#include <QPointer>
#include <memory>

#include "ui/WindowController.h"

namespace Ui {
class ResultPopover;
}
class QLabel;
class QTableView;

namespace tavlo::desktop {

class CountChart;
class ResultTableModel;

// The result detail: a small frameless window beside a result row that lists the entries of the
// row's domain with their match counts and the pairs that failed the quality rule, the false-
// positive rate of a somatic DNA row, the domain's depth, the patient's read quality and a chart
// of the counts. A window of its own (not a popup), so that screen readers find it; it closes
// on Escape and as soon as the user clicks anywhere outside it.
class ResultPopover final : public QFrame {
  Q_OBJECT

 public:
  ResultPopover(const WindowController& controller, QWidget* owner);
  ~ResultPopover() override;

  // The controller has filled the popover: shows it beside `row`, a rectangle in `view`'s
  // viewport that spans the row's cells, without covering them.
  void showBeside(QTableView& view, const QRect& row);
  // The controller's popover entries have changed.
  void reload();

  QTableView& popoverTableView() const;
  QLabel& popoverCommentTextField() const;
  QLabel& popoverFiguresTextField() const;
  CountChart& countChart() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  const WindowController& m_controller;
  std::unique_ptr<Ui::ResultPopover> m_layout;
  ResultTableModel* m_model;
  QPointer<QWidget> m_returnFocusTo;  // the table the detail was opened from
};

}  // namespace tavlo::desktop
