#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class ErrorLogWindow;
}
class QPlainTextEdit;
class QPushButton;

namespace tavlo::desktop {

// The separate window of a document's error log: every message is appended to its end, each
// job's after a line that names it. Save… writes the text to a file; Clear asks the window
// controller to empty the log.
class ErrorLogWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit ErrorLogWindow(QWidget* owner);
  ~ErrorLogWindow() override;

  void append(const QString& message);
  void clear();
  // Titles itself after the document window it belongs to.
  void followOwnerTitle();
  // Writes the log's text to `path`; false when it cannot be written.
  bool saveTo(const QString& path) const;
  // Shows the window in front of the others with the keyboard focus.
  void bringToFront();
  QString text() const;
  QPlainTextEdit& errorLogTextView() const;

 signals:
  void clearRequested();

 private:
  std::unique_ptr<Ui::ErrorLogWindow> m_layout;
};

}  // namespace tavlo::desktop
