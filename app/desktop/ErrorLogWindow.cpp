/*
 * Shows the log in a text view that is also its only store: append adds to it, and text and saveTo
 * read from it. The Clear button only emits clearRequested; the view is emptied when clear is
 * called.
 */
#include "ErrorLogWindow.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTextCursor>

#include "ui_ErrorLogWindow.h"

namespace tavlo::desktop {

ErrorLogWindow::ErrorLogWindow(QWidget* owner)
    : QWidget(owner, Qt::Window), m_layout(std::make_unique<Ui::ErrorLogWindow>()) {
  m_layout->setupUi(this);
  followOwnerTitle();
  connect(m_layout->clearButton, &QPushButton::clicked, this, &ErrorLogWindow::clearRequested);
  connect(m_layout->saveButton, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Error Log"), QStringLiteral("error-log.txt"),
                                                      tr("Text files (*.txt)"));
    if (!path.isEmpty() && !saveTo(path))
      QMessageBox::warning(this, tr("Save Error Log"), tr("The error log could not be saved to %1.").arg(path));
  });
}

void ErrorLogWindow::followOwnerTitle() {
  // The owner's title is copied, not followed, so this has to be called again whenever it changes.
  if (parentWidget() != nullptr) setWindowTitle(tr("Error Log — %1").arg(parentWidget()->windowTitle()));
}

void ErrorLogWindow::clear() { m_layout->errorLogTextView->clear(); }

bool ErrorLogWindow::saveTo(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = text().toUtf8();
  // The flush hands Qt's buffered bytes to the system, so a write that fails there is still
  // reported as false.
  return file.write(bytes) == bytes.size() && file.flush();
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares it.
ErrorLogWindow::~ErrorLogWindow() = default;

void ErrorLogWindow::append(const QString& message) {
  // A cursor of its own leaves the user's selection out of the insertion. insertText adds no line
  // break, so a message must bring its own.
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
