#pragma once

#include <QLineEdit>

namespace tavlo::desktop {

// A single-line field that shows a text and takes no keyboard focus. Even when given the
// focus it leaves Escape (Cancel) and the copy shortcut to the window's commands, so they
// always act on the window and not on the field's own text.
class ReadOnlyField final : public QLineEdit {
  Q_OBJECT

 public:
  explicit ReadOnlyField(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tavlo::desktop
