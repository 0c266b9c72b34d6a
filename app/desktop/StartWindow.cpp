/*
 * Builds the window that offers files to open, by a dialog, from a list of recent files or by
 * dropping them, and passes each choice to the application delegate, which does the opening. The
 * constructor wires the widgets and menu but leaves the recent list empty; showing the window
 * fills it. The delegate is held by reference, so it must outlive the window.
 */
#include "StartWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppDelegate.h"
#include "QtText.h"
#include "ui/MenuValidation.h"

namespace tavlo::desktop {

StartWindow::StartWindow(AppDelegate& app) : m_app(app) {
  setWindowTitle(tr("Tavlo"));
  setAcceptDrops(true);
  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  auto* intro = new QLabel(tr("Open a patient's FASTQ file (read 1 or read 2) or a saved result document.\n"
                              "Files can also be dropped here."),
                           content);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* open = new QPushButton(tr("Open…"), content);
  open->setObjectName("openButton");
  open->setAccessibleName(tr("Open"));
  open->setDefault(true);
  connect(open, &QPushButton::clicked, this, [this] { m_app.showOpenDialog(this); });
  layout->addWidget(open);

  auto* recentLabel = new QLabel(tr("Recent files"), content);
  layout->addWidget(recentLabel);
  m_recentFiles = new QListWidget(content);
  m_recentFiles->setObjectName("recentFilesList");
  m_recentFiles->setAccessibleName(tr("Recent files"));
  recentLabel->setBuddy(m_recentFiles);
  // The path comes from the item's user data, since the visible text is only a label.
  connect(m_recentFiles, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { m_app.openFiles({item->data(Qt::UserRole).toString()}); });
  layout->addWidget(m_recentFiles);

  auto* preferences = new QPushButton(toQString(menuTitle(MenuCommand::preferences)), content);
  preferences->setObjectName("preferencesButton");
  preferences->setAccessibleName(tr("Preferences"));
  connect(preferences, &QPushButton::clicked, &m_app, &AppDelegate::showPreferenceWindow);
  layout->addWidget(preferences);
  setCentralWidget(content);

  QMenu& file = *menuBar()->addMenu(tr("&File"));
  m_app.addOpenCommands(file, this);
  file.addSeparator();
  QAction* preferencesCommand =
      file.addAction(tr("Pr&eferences…"), QKeySequence(tr("Ctrl+,")), &m_app, &AppDelegate::showPreferenceWindow);
  // On macOS this role moves the command into the application menu.
  preferencesCommand->setMenuRole(QAction::PreferencesRole);
  m_app.addQuitCommand(file);
  resize(460, 380);
}

// Rebuilds the list from scratch; clearing deletes the old items, so no item pointer may be kept
// across a call.
void StartWindow::refreshRecentFiles() {
  m_recentFiles->clear();
  const QStringList files = m_app.recentFiles().files();
  const QStringList labels = m_app.recentFileLabels();
  // Labels are matched to files by index, so both lists must have the same order and labels must
  // not be shorter.
  for (qsizetype i = 0; i < files.size(); ++i) {
    const QString& path = files[i];
    // Passing the list as parent appends the item and gives the list ownership.
    auto* item = new QListWidgetItem(labels[i], m_recentFiles);
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
  }
}

void StartWindow::showEvent(QShowEvent* event) {
  refreshRecentFiles();
  QMainWindow::showEvent(event);
}

void StartWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit closed();
}

void StartWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance here, Qt delivers no drop, so a drag without local files never reaches
  // dropEvent.
  if (!AppDelegate::localFilesOf(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void StartWindow::dropEvent(QDropEvent* event) {
  const QStringList files = AppDelegate::localFilesOf(*event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  m_app.openFiles(files);
}

}  // namespace tavlo::desktop
