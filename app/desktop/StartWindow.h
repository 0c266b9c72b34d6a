#pragma once

#include <QMainWindow>

class QListWidget;
class QPushButton;

namespace tavlo::desktop {

class AppDelegate;

// The small window shown while no document is open: Open…, the recent files and
// Preferences…. Closing it while no document is open quits the application.
class StartWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit StartWindow(AppDelegate& app);

  // Lists the recent files anew.
  void refreshRecentFiles();
  QListWidget& recentFilesList() const { return *m_recentFiles; }

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  AppDelegate& m_app;
  QListWidget* m_recentFiles;
};

}  // namespace tavlo::desktop
