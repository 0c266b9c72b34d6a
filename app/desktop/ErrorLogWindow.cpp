/*
 * Shows a log in a window of its own, where each message goes to the end of the text and is
 * scrolled into view.
 */
#include "ErrorLogWindow.h"

#include <QTextCursor>

#include "ui_ErrorLogWindow.h"

namespace tavlo::desktop {

ErrorLogWindow::ErrorLogWindow(QWidget* owner)
    : QWidget(owner, Qt::Window), m_layout(std::make_unique<Ui::ErrorLogWindow>()) {
  m_layout->setupUi(this);
  if (owner != nullptr) setWindowTitle(tr("Error Log — %1").arg(owner->windowTitle()));
}

ErrorLogWindow::~ErrorLogWindow() = default;

void ErrorLogWindow::append(const QString& message) {
  // A separate cursor puts the message at the end wherever the user's cursor or selection is. No
  // line break is added: "a" then "b" gives "ab".
  QTextCursor end(m_layout->errorLogTextView->document());
  end.movePosition(QTextCursor::End);
  end.insertText(message);
  m_layout->errorLogTextView->moveCursor(QTextCursor::End);
  m_layout->errorLogTextView->ensureCursorVisible();
}

void ErrorLogWindow::bringToFront() {
  show();
  raise();
  activateWindow();
}

QString ErrorLogWindow::text() const { return m_layout->errorLogTextView->toPlainText(); }

QPlainTextEdit& ErrorLogWindow::errorLogTextView() const { return *m_layout->errorLogTextView; }

}  // namespace tavlo::desktop
