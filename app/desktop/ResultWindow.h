#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>

#include "DocumentLayout.h"
#include "MessageBoxAlerts.h"
#include "ui/MenuValidation.h"
#include "ui/WindowController.h"
#include "ui/WindowView.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QTableView;

namespace tavlo {
class TavloDocument;
}

namespace tavlo::desktop {

class AppDelegate;
class ErrorLogWindow;
class OverviewWindow;
class ResultPopover;
class ResultTableModel;

// A document's window: the widgets of its layout bound to the document's window controller,
// which holds every state and answers every question; this class only shows what it is told
// and hands the user's commands on. The window owns its document; closing it ends the
// document and never asks to save, but asks once before it stops a job under way.
class ResultWindow final : public QMainWindow, public WindowView {
  Q_OBJECT

 public:
  // `document` has read its file; `app` outlives the window.
  ResultWindow(std::shared_ptr<TavloDocument> document, AppDelegate& app, bool midi, const QString& title);
  ~ResultWindow() override;

  TavloDocument& document() const { return *m_document; }
  WindowController& controller() const { return *m_controller; }
  const DocumentWidgets& widgets() const { return m_widgets; }
  ErrorLogWindow& errorLogWindow() const { return *m_errorLogWindow; }
  ResultPopover& popover() const { return *m_popover; }
  OverviewWindow& overviewWindow() const { return *m_overviewWindow; }
  QLabel& statusLine() const { return *m_statusLine; }
  // The file the window was opened on.
  const QString& openedPath() const { return m_openedPath; }
  void setOpenedPath(const QString& path) { m_openedPath = path; }
  // Whether the window shows `path`: the file it was opened on, or either file of its pair.
  bool shows(const QString& path) const;
  // Closing is to stop the job under way without asking (the user was asked already).
  void setJobStopConfirmed() { m_jobStopConfirmed = true; }
  QTableView& tableView(TableId table) const;
  QAction& action(MenuCommand command) const { return *m_actions.at(command); }

  // The commands of the window's menus and buttons.
  void copyReport();
  void makeSummaryTable();
  void saveResults();
  void showThresholds();
  void exportReport();
  void exportSummaryTable();
  void exportHtmlReport();
  void print();
  // Prints the results of the selected patients on `printer` (a PDF printer writes a PDF).
  void printTo(QPrinter& printer) const;
  // Brings every command's enabled state up to date with the controller.
  void refreshActions();

  // WindowView
  void runAlert(const std::string& messageText, const std::string& informativeText) override;
  void fieldTextChanged(WindowField field, const std::string& text) override;
  void errorLogAppended(const std::string& message) override;
  void errorLogWindowBroughtToFront() override;
  void controlsChanged(bool analyzeButtonsEnabled, bool indicator) override;
  void tableReloaded(TableId table) override;
  void patientSelectionChanged(const std::set<std::size_t>& rows) override;
  void noticeVisibilityChanged(NoticeId notice, bool visible) override;
  void popoverShown(TableId table, std::size_t row) override;
  void jobFinished() override;
  void errorLogCleared() override;
  void errorLogJobBegan(const std::string& heading) override;
  void jobStatusChanged() override;

 signals:
  void analysisFinished();
  void closed(ResultWindow* window);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void bindTables();
  void buildMenus();
  QAction* addCommand(QMenu& menu, MenuCommand command, const QKeySequence& shortcut, std::function<void()> handler);
  void userSelectionChanged();
  // Offers to save `text`, a file of the `kind` ("Tab-separated text"), to a file named like the
  // run folder with `extension`.
  void exportText(const QString& title, const std::string& text, const QString& kind, const QString& extension);
  QLineEdit& field(WindowField field) const;
  ResultTableModel& model(TableId table) const;

  std::shared_ptr<TavloDocument> m_document;
  WindowController* m_controller;  // owned by the document
  AppDelegate& m_app;
  MessageBoxAlerts m_alerts{this};
  DocumentWidgets m_widgets;
  std::map<TableId, ResultTableModel*> m_models;
  std::map<MenuCommand, QAction*> m_actions;
  ErrorLogWindow* m_errorLogWindow = nullptr;
  ResultPopover* m_popover;
  OverviewWindow* m_overviewWindow = nullptr;
  QLabel* m_statusLine;
  QString m_openedPath;
  bool m_jobStopConfirmed = false;
  bool m_applyingSelection = false;  // the controller's selection is being shown, not made
};

}  // namespace tavlo::desktop
