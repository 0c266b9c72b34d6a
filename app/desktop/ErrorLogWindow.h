#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class ErrorLogWindow;
}
class QPlainTextEdit;

namespace tavlo::desktop {

// The separate window of a document's error log. Its text only grows: every message is
// appended to its end, and nothing clears it for the life of the window.
class ErrorLogWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit ErrorLogWindow(QWidget* owner);
  ~ErrorLogWindow() override;

  void append(const QString& message);
  // Shows the window in front of the others with the keyboard focus.
  void bringToFront();
  QString text() const;
  QPlainTextEdit& errorLogTextView() const;

 private:
  std::unique_ptr<Ui::ErrorLogWindow> m_layout;
};

}  // namespace tavlo::desktop
