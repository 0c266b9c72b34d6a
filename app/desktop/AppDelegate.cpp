/*
 * Takes a file from its path to a window on the screen and keeps account of what is open. openFile
 * creates and reads a document and hands it to a ResultWindow, whose closed signal comes back to
 * windowClosed. Documents passed to closeDocument wait in a second list until their close callback
 * has run, and the destructor processes events until that list is empty. m_quitting is shared by
 * the close handlers, so that windows going away during a quit neither bring back the start window
 * nor start another quit.
 */
#include "AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

#include "PreferencesWindow.h"
#include "QtText.h"
#include "ResultWindow.h"
#include "StartWindow.h"
#include "calling/PreferenceTable.h"
#include "document/DocumentKinds.h"
#include "document/TavloDocument.h"
#include "ui/PathLabels.h"
#include "ui/WindowController.h"

namespace tavlo::desktop {

AppDelegate::AppDelegate(platform::MainThread& mainThread, std::filesystem::path cataloguePath, QObject* parent)
    : QObject(parent),
      m_mainThread(mainThread),
      m_cataloguePath(std::move(cataloguePath)),
      m_preferences(platform::PreferencesStore::standardUserDefaults()) {
  // A failure is shown when a document is to be opened, where the user can act on it.
  std::string notStored;
  (void)writeApplicationStartDefaults(m_preferences, notStored);
  m_startWindow = std::make_unique<StartWindow>(*this);
  connect(m_startWindow.get(), &StartWindow::closed, this, &AppDelegate::startWindowClosed);
  m_preferenceWindow = std::make_unique<PreferencesWindow>(m_preferences);
}

AppDelegate::~AppDelegate() {
  // Set before any window is destroyed, so that a closed signal on the way down does not show the
  // start window again.
  m_quitting = true;
  // Each window ends its document with it.
  const QList<ResultWindow*> windows = m_windows;
  // The list is emptied before the windows are deleted, so that code run by their destruction does
  // not meet pointers to windows already gone.
  m_windows.clear();
  qDeleteAll(windows);
  // Jobs of closed documents stop at their next step; their threads must not outlive the
  // main thread they report to.
  while (!m_closingDocuments.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void AppDelegate::start(const QStringList& files) {
  openFiles(files);
  if (m_windows.isEmpty()) m_startWindow->show();
}

void AppDelegate::openFiles(const QStringList& files) {
  for (const QString& file : files) openFile(file);
}

bool AppDelegate::preferencesUsable(std::string& message) {
  // The order matters: the defaults are written only to a store that has proved readable, and
  // `message` comes from whichever check failed.
  return m_preferences.canBeRead(message) && writeApplicationStartDefaults(m_preferences, message);
}

ResultWindow* AppDelegate::openFile(const QString& path) {
  // A file that is open already is shown, not opened a second time.
  for (ResultWindow* open : m_windows) {
    if (!open->shows(path)) continue;
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }
  MessageBoxAlerts alerts(QApplication::activeWindow());
  std::string message;
  // No window, so no job, while the preferences cannot be read or their defaults kept: every
  // call would be made with values nobody chose.
  if (!preferencesUsable(message)) {
    alerts.runAlert(message, "");
    return nullptr;
  }
  std::shared_ptr<TavloDocument> document =
      TavloDocument::create(m_mainThread, m_preferences, m_cataloguePath, message);
  if (!document) {
    alerts.runAlert(message, "");
    return nullptr;
  }
  document->setProvenanceOrigin("tavlo", TAVLO_VERSION,
                                 {"tavlo", path.toStdString()}, {});
  const std::filesystem::path file = toPath(path);
  // The document has no window yet, so the alerts object goes along for what reading has to tell.
  if (!document->readFromURL(file, documentTypeNameForFile(file), alerts)) return nullptr;
  // Reached only after the file was read, so a path that fails does not enter the recent files.
  m_recentFiles.add(path);
  // The layout is chosen when the window is made; windows already open keep theirs.
  const bool midi = preference::readBoolean(m_preferences, preference::kWindowSizeMidi);
  const QString absolute = QFileInfo(path).absoluteFilePath();
  auto* window = new ResultWindow(std::move(document), *this, midi,
                                  toQString(distinctPathLabels({toStdString(absolute)}).front()));
  // The path must be set and the window appended before retitleWindows, which reads the path of
  // every window in the list. The title given to the constructor was worked out from this path
  // alone and may equal another window's.
  window->setOpenedPath(absolute);
  connect(window, &ResultWindow::closed, this, &AppDelegate::windowClosed);
  m_windows.append(window);
  retitleWindows();
  window->show();
  m_startWindow->hide();
  emit windowOpened(window);
  return window;
}

void AppDelegate::showOpenDialog(QWidget* parent) {
  const QStringList files = QFileDialog::getOpenFileNames(
      parent, tr("Open"), QString(),
      tr("FASTQ files and result documents (*.fastq *.fastq.gz *.tavlo);;FASTQ files (*.fastq *.fastq.gz);;"
         "Result documents (*.tavlo)"));
  openFiles(files);
}

void AppDelegate::showPreferenceWindow() {
  m_preferenceWindow->show();
  m_preferenceWindow->raise();
  m_preferenceWindow->activateWindow();
}

void AppDelegate::addOpenCommands(QMenu& fileMenu, QWidget* window) {
  fileMenu.addAction(tr("&Open…"), QKeySequence::Open, window, [this, window] { showOpenDialog(window); });
  QMenu* recent = fileMenu.addMenu(tr("Open &Recent"));
  // Filled anew each time it opens, because files opened or cleared from another window change the
  // list.
  connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(*recent); });
  // A menu without items cannot open; it is filled when it is about to show.
  fillRecentMenu(*recent);
}

void AppDelegate::addQuitCommand(QMenu& fileMenu) {
  QAction* quitCommand = fileMenu.addAction(tr("&Quit"), QKeySequence::Quit, this, &AppDelegate::quit);
  quitCommand->setMenuRole(QAction::QuitRole);
  // Every menu bar given this command has an action with the same key. Tied to its own window, the
  // key finds one action; with an application-wide context it would be ambiguous and trigger none.
  quitCommand->setShortcutContext(Qt::WindowShortcut);
}

void AppDelegate::fillRecentMenu(QMenu& menu) {
  menu.clear();
  const QStringList files = m_recentFiles.files();
  // labels[i] belongs to files[i]: both come from the same list in the same order.
  const QStringList labels = recentFileLabels();
  for (qsizetype i = 0; i < files.size(); ++i) {
    // The action captures its own copy of the path, so it does not depend on the list staying as
    // it is.
    const QString file = files[i];
    // "&&": a file name's "&" is no mnemonic.
    QAction* open = menu.addAction(QString(labels[i]).replace('&', "&&"), this, [this, file] { openFiles({file}); });
    open->setToolTip(file);
  }
  if (files.isEmpty()) menu.addAction(tr("No Recent Files"))->setEnabled(false);
  menu.addSeparator();
  menu.addAction(tr("&Clear Menu"), this, [this] { m_recentFiles.clear(); })->setEnabled(!files.isEmpty());
}

QStringList AppDelegate::recentFileLabels() const {
  std::vector<std::string> paths;
  for (const QString& file : m_recentFiles.files()) paths.push_back(toStdString(file));
  QStringList labels;
  for (const std::string& label : distinctPathLabels(paths)) labels << toQString(label);
  return labels;
}

// Both values are read from the store at each call, so a changed preference shows at once.
AppDelegate::Thresholds AppDelegate::thresholds() {
  return {preference::readInteger(m_preferences, preference::kND1Threshold).value,
          preference::readInteger(m_preferences, preference::kND2Threshold).value};
}

QStringList AppDelegate::localFilesOf(const QMimeData& data) {
  QStringList files;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

void AppDelegate::closeDocument(std::shared_ptr<TavloDocument> document) {
  // The plain pointer is taken before the move empties `document`, and later serves to find the
  // entry. The entry is in the list before close is called, so a callback that runs at once still
  // finds it.
  TavloDocument* closing = document.get();
  m_closingDocuments.push_back(std::move(document));
  closing->close([this, closing] {
    std::erase_if(m_closingDocuments, [closing](const auto& kept) { return kept.get() == closing; });
  });
}

// The paths are labelled together because each label depends on the others: a title may have to
// change when another window opens or closes. Labels are matched to windows by position.
void AppDelegate::retitleWindows() {
  std::vector<std::string> paths;
  for (const ResultWindow* window : m_windows) paths.push_back(toStdString(window->openedPath()));
  const std::vector<std::string> labels = distinctPathLabels(paths);
  for (qsizetype i = 0; i < m_windows.size(); ++i)
    m_windows[i]->setWindowTitle(toQString(labels[static_cast<std::size_t>(i)]));
}

void AppDelegate::windowClosed(ResultWindow* window) {
  // Removed before the others are retitled, so that its path no longer counts when their titles
  // are told apart.
  m_windows.removeAll(window);
  retitleWindows();
  // The signal comes from the window itself, whose code may still be running, so it is deleted
  // only once control is back in the event loop.
  window->deleteLater();
  if (m_windows.isEmpty() && !m_quitting) m_startWindow->show();
}

void AppDelegate::startWindowClosed() {
  // With a document open, closing the start window ends nothing. The flag matters because quit
  // closes the start window too, which would otherwise lead back here.
  if (m_windows.isEmpty() && !m_quitting) quit();
}

void AppDelegate::quit() {
  // Once for every job under way.
  const bool jobsRunning = std::any_of(m_windows.begin(), m_windows.end(),
                                       [](ResultWindow* window) { return window->controller().closingStopsAJob(); });
  if (jobsRunning) {
    QMessageBox question(QMessageBox::Question, tr("Quit"), toQString(kQuitDuringJobQuestion), QMessageBox::NoButton,
                         QApplication::activeWindow());
    QPushButton* stop = question.addButton(tr("&Stop and Quit"), QMessageBox::DestructiveRole);
    question.addButton(QMessageBox::Cancel);
    // Cancel is the default, so pressing Enter by habit does not stop a job.
    question.setDefaultButton(QMessageBox::Cancel);
    keepTitleWhole(question);
    question.exec();
    // Any answer but the stop button, closing the box included, leaves everything as it was, since
    // m_quitting is not yet set.
    if (question.clickedButton() != stop) return;
  }
  m_quitting = true;
  // Closing a window can reach windowClosed, which takes it out of m_windows, so the loops run
  // over a copy. All windows are told of the one confirmation before the first is closed.
  const QList<ResultWindow*> windows = m_windows;
  for (ResultWindow* window : windows) window->setJobStopConfirmed();
  for (ResultWindow* window : windows) window->close();
  m_startWindow->close();
  m_preferenceWindow->close();
  QCoreApplication::quit();
}

}  // namespace tavlo::desktop
