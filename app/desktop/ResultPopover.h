#pragma once

#include <QFrame>
#include <memory>

#include "ui/WindowController.h"

namespace Ui {
class ResultPopover;
}
class QLabel;
class QTableView;

namespace tavlo::desktop {

class ResultTableModel;

// The result detail popover: a transient popup that lists the entries of a result row's
// domain with their match counts, and the false-positive rate of a somatic DNA row. Qt closes
// it as soon as the user clicks anywhere outside it.
class ResultPopover final : public QFrame {
  Q_OBJECT

 public:
  ResultPopover(const WindowController& controller, QWidget* owner);
  ~ResultPopover() override;

  // The controller has filled the popover: shows its entries and comment beside `anchor`, a
  // rectangle in `view`'s viewport, on the right of it when the screen has room.
  void showBeside(QTableView& view, const QRect& anchor);
  // The controller's popover entries have changed.
  void reload();

  QTableView& popoverTableView() const;
  QLabel& popoverCommentTextField() const;

 private:
  const WindowController& m_controller;
  std::unique_ptr<Ui::ResultPopover> m_layout;
  ResultTableModel* m_model;
};

}  // namespace tavlo::desktop
