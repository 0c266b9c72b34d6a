/*
 * Keeps a text field from taking the window's copy and cancel keys, which it refuses twice: when
 * Qt asks whether the field claims the shortcut, and when the key press itself arrives.
 */
#include "ReadOnlyField.h"

#include <QKeyEvent>

namespace tavlo::desktop {
namespace {

bool isWindowCommandKey(const QKeyEvent& key) {
  return key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Cancel);
}

}  // namespace

ReadOnlyField::ReadOnlyField(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
}

bool ReadOnlyField::event(QEvent* event) {
  // Not claiming the shortcut lets the window's action take it.
  if (event->type() == QEvent::ShortcutOverride && isWindowCommandKey(*static_cast<QKeyEvent*>(event))) {
    // Returning true ends the handling here, while the ignored event tells Qt that the shortcut is
    // unclaimed.
    event->ignore();
    return true;
  }
  return QLineEdit::event(event);
}

void ReadOnlyField::keyPressEvent(QKeyEvent* event) {
  if (isWindowCommandKey(*event)) {
    event->ignore();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace tavlo::desktop
