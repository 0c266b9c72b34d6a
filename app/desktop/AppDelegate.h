#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "MessageBoxAlerts.h"
#include "RecentFiles.h"
#include "platform/MainThread.h"
#include "platform/PreferencesStore.h"

class QMenu;
class QMimeData;
class QWidget;

namespace tavlo {
class TavloDocument;
}

namespace tavlo::desktop {

class PreferencesWindow;
class ResultWindow;
class StartWindow;

// The application's delegate: at its creation it stores the missing preference defaults;
// it opens one window per opened file (never an untitled document), keeps the recent files,
// the start window shown while no document is open, and the preferences window, and shows
// the alerts that come before a document has a window.
class AppDelegate final : public QObject {
  Q_OBJECT

 public:
  // `mainThread` runs the windows and outlives the delegate; the catalogue at `cataloguePath`
  // is read by every document.
  AppDelegate(platform::MainThread& mainThread, std::filesystem::path cataloguePath, QObject* parent = nullptr);
  ~AppDelegate() override;

  // Opens the files given at start; shows the start window when none opened.
  void start(const QStringList& files);
  // Opens each file in a window of its own.
  void openFiles(const QStringList& files);
  // Opens one file, as a result document when its name ends in ".tavlo", else as FASTQ input;
  // null (after an alert) when it cannot be opened.
  ResultWindow* openFile(const QString& path);
  void showOpenDialog(QWidget* parent);
  void showPreferenceWindow();

  // The File menu's Open… and Open Recent, and Quit, for a window's menu bar.
  void addOpenCommands(QMenu& fileMenu, QWidget* window);
  void addQuitCommand(QMenu& fileMenu);

  struct Thresholds {
    std::int64_t nD1;
    std::int64_t nD2;
  };
  // The two thresholds the next call will use.
  Thresholds thresholds();

  const QList<ResultWindow*>& windows() const { return m_windows; }
  StartWindow& startWindow() const { return *m_startWindow; }
  PreferencesWindow& preferenceWindow() const { return *m_preferenceWindow; }
  RecentFiles& recentFiles() { return m_recentFiles; }
  // The recent files as lists show them: with as much of their paths as tells them apart.
  QStringList recentFileLabels() const;
  platform::PreferencesStore& preferences() { return m_preferences; }

  // Closes a document whose window has gone; it is kept until its job (if any) has ended.
  void closeDocument(std::shared_ptr<TavloDocument> document);

  // The local files among dropped or pasted data.
  static QStringList localFilesOf(const QMimeData& data);

 signals:
  void windowOpened(ResultWindow* window);

 private:
  // Whether the preferences can be read and the start-up defaults are stored (tried again, in
  // case the cause has gone); false with the store's message.
  bool preferencesUsable(std::string& message);
  void windowClosed(ResultWindow* window);
  // Titles every window with as much of its file's path as tells it from the others.
  void retitleWindows();
  void startWindowClosed();
  void fillRecentMenu(QMenu& menu);
  void quit();

  platform::MainThread& m_mainThread;
  std::filesystem::path m_cataloguePath;
  platform::PreferencesStore m_preferences;
  RecentFiles m_recentFiles;
  MessageBoxAlerts m_alerts;
  QList<ResultWindow*> m_windows;
  std::vector<std::shared_ptr<TavloDocument>> m_closingDocuments;
  std::unique_ptr<StartWindow> m_startWindow;
  std::unique_ptr<PreferencesWindow> m_preferenceWindow;
  bool m_quitting = false;
};

}  // namespace tavlo::desktop
