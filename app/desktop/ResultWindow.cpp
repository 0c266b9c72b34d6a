/*
 * Joins a document and its WindowController to the widgets of a main window. Menu commands,
 * buttons and table actions go from here to the controller, the document or the AppDelegate; news
 * comes back through view methods such as tableReloaded() and controlsChanged(), which update the
 * widgets and the menu states. The table models read the controller directly, so widgets and
 * models have to go before the document is closed. m_applyingSelection marks selection changes
 * made by code, which must not return to the controller as the user's.
 */
#include "ResultWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextDocument>

#include "AppDelegate.h"
#include "Clipboard.h"
#include "ErrorLogWindow.h"
#include "OverviewWindow.h"
#include "QtText.h"
#include "ResultPopover.h"
#include "ResultTableModel.h"
#include "StatusColourDelegate.h"
#include "document/DocumentKinds.h"
#include "document/ResultDocument.h"
#include "document/TavloDocument.h"
#include "platform/AtomicFileWriter.h"
#include "report/RunReportHtml.h"
#include "ui/PathLabels.h"
#include "ui/PrintableResults.h"

namespace tavlo::desktop {
namespace {

// The tables whose rows open a detail. The patient list and the detail's own table are left out,
// so the loops over this array pass them by.
constexpr TableId kResultTables[] = {TableId::germlineDNAResult, TableId::somaticDNAResult, TableId::germlineRNAResult,
                                     TableId::somaticRNAResult};

// A command's menu title with its keyboard mnemonic; without the "&" it is the core's title.
QString titleWithMnemonic(MenuCommand command) {
  // cancel leaves the switch for the return at the end, which gives the function a value on every
  // path.
  switch (command) {
    case MenuCommand::copy: return QObject::tr("&Copy");
    case MenuCommand::showErrorLog: return QObject::tr("Show &Error Log");
    case MenuCommand::showThresholds: return QObject::tr("Show &ND1 and ND2 Threshold");
    case MenuCommand::preferences: return QObject::tr("Pr&eferences…");
    case MenuCommand::saveResults: return QObject::tr("&Save Results…");
    case MenuCommand::makeSummaryTable: return QObject::tr("Make Summary &Table");
    case MenuCommand::analyze: return QObject::tr("&Analyze");
    case MenuCommand::analyzeAll: return QObject::tr("Analyze A&ll");
    case MenuCommand::exportReport: return QObject::tr("&Report…");
    case MenuCommand::exportSummaryTable: return QObject::tr("&Summary Table…");
    case MenuCommand::exportHtmlReport: return QObject::tr("&HTML Report…");
    case MenuCommand::print: return QObject::tr("&Print…");
    case MenuCommand::showOverview: return QObject::tr("Run &Overview");
    case MenuCommand::cancel: break;
  }
  return QObject::tr("&Cancel");
}

// The entries of File ▸ Export, in menu order: each writes one of the run's texts into a file.
struct ExportEntry {
  MenuCommand command;
  // Bound to no window here; buildMenus() calls it on its own window with (this->*handler)().
  void (ResultWindow::*handler)();
};
constexpr ExportEntry kExports[] = {
    {MenuCommand::exportReport, &ResultWindow::exportReport},
    {MenuCommand::exportSummaryTable, &ResultWindow::exportSummaryTable},
    {MenuCommand::exportHtmlReport, &ResultWindow::exportHtmlReport},
};

bool opensDetail(const QKeyEvent& key) {
  // Modifiers are not looked at, so Ctrl+Return counts as well.
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space;
}

}  // namespace

// Members are initialised in the order of their declaration, so m_document has to be declared
// ahead of m_controller, which is made from it.
ResultWindow::ResultWindow(std::shared_ptr<TavloDocument> document, AppDelegate& app, bool midi, const QString& title)
    : m_document(std::move(document)), m_controller(&makeWindowControllers(*m_document, *this)), m_app(app) {
  setWindowTitle(title);
  setAcceptDrops(true);
  auto* content = new QWidget(this);
  m_widgets = setUpDocumentLayout(*content, midi);
  setCentralWidget(content);
  resize(content->size());
  m_errorLogWindow = new ErrorLogWindow(this);
  m_popover = new ResultPopover(*m_controller, this);
  m_overviewWindow = new OverviewWindow(*m_controller, this);
  m_statusLine = new QLabel(statusBar());
  m_statusLine->setObjectName("jobStatusLine");
  m_statusLine->setAccessibleName(tr("Job progress"));
  statusBar()->addWidget(m_statusLine, 1);
  connect(m_errorLogWindow, &ErrorLogWindow::clearRequested, this, [this] { m_controller->clearErrorLog(); });
  connect(m_overviewWindow, &OverviewWindow::copyRequested, this, &ResultWindow::copyReport);
  // A range from 0 to 0 turns the progress bar into a busy indicator without a percentage.
  m_widgets.busyIndicator->setRange(0, 0);
  QSizePolicy keepRoom = m_widgets.busyIndicator->sizePolicy();
  // Keeps the indicator's place in the layout while it is hidden, so its neighbours do not jump
  // when a job starts or ends.
  keepRoom.setRetainSizeWhenHidden(true);
  m_widgets.busyIndicator->setSizePolicy(keepRoom);
  // tableReloaded() and patientSelectionChanged() need the models made here, so this has to come
  // before the controller is told that the window has loaded.
  bindTables();
  buildMenus();
  connect(m_widgets.analyzeButton, &QPushButton::clicked, this, [this] { m_controller->analyze(); });
  connect(m_widgets.analyzeAllButton, &QPushButton::clicked, this, [this] { m_controller->analyzeAll(); });
  for (QLabel* notice : {m_widgets.germlineDNAResultTextField, m_widgets.somaticDNAResultTextField,
                         m_widgets.germlineRNAResultTextField, m_widgets.somaticRNAResultTextField}) {
    // The bold font is set before the height is worked out, because the height is measured with
    // the notice's own font: a line spacing of 17 gives 2 * 17 + 2 = 36 pixels.
    QFont emphasis = notice->font();
    emphasis.setBold(true);
    notice->setFont(emphasis);
    // Room for two lines, kept while hidden: the tables keep their height whichever notices show.
    notice->setMinimumHeight(2 * notice->fontMetrics().lineSpacing() + 2);
    QSizePolicy keep = notice->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    notice->setSizePolicy(keep);
  }
  for (NoticeId notice : {NoticeId::germlineDNAResult, NoticeId::somaticDNAResult, NoticeId::germlineRNAResult,
                          NoticeId::somaticRNAResult})
    noticeVisibilityChanged(notice, m_controller->noticeVisible(notice));
  // Models, menus and notices exist by now, and the view methods of this class rely on them.
  m_controller->windowDidLoad();
  refreshActions();
}

ResultWindow::~ResultWindow() {
  // The widgets and models read the controller, which ends when the document is closed: they
  // go first. Closing returns at once; a job under way stops on its own thread.
  m_controller->setView(nullptr);
  // These are children of the window, which Qt would delete only in the base class destructor,
  // after the document has been closed. Deleting a child by hand also takes it off its parent's
  // list, so it is not deleted twice.
  delete m_popover;
  delete m_overviewWindow;
  // takeCentralWidget() hands the ownership to the caller, hence the delete; the views go with it,
  // ahead of their models.
  delete takeCentralWidget();
  for (const auto& [table, model] : m_models) delete model;
  m_models.clear();
  // Has to be last: m_controller must not be used once the document is closed.
  m_app.closeDocument(std::move(m_document));
}

QTableView& ResultWindow::tableView(TableId table) const {
  switch (table) {
    case TableId::patientsNo: return *m_widgets.patientsNoTableView;
    case TableId::germlineDNAResult: return *m_widgets.germlineDNAResultTableView;
    case TableId::somaticDNAResult: return *m_widgets.somaticDNAResultTableView;
    case TableId::germlineRNAResult: return *m_widgets.germlineRNAResultTableView;
    case TableId::somaticRNAResult: return *m_widgets.somaticRNAResultTableView;
    case TableId::popover: break;
  }
  // The detail's table belongs to m_popover, so that window must exist before this is asked for
  // TableId::popover.
  return m_popover->popoverTableView();
}

// at() throws std::out_of_range for a table without a model here. TableId::popover is such a
// table, as its model belongs to ResultPopover.
ResultTableModel& ResultWindow::model(TableId table) const { return *m_models.at(table); }

QLineEdit& ResultWindow::field(WindowField field) const {
  switch (field) {
    case WindowField::file1: return *m_widgets.file1TextField;
    case WindowField::file2: return *m_widgets.file2TextField;
    case WindowField::totalNumberOfReads: return *m_widgets.totalNumberOfReadsTextField;
    case WindowField::readsMapped: return *m_widgets.readsMappedTextField;
    case WindowField::readsFailedToBeMapped: break;
  }
  return *m_widgets.readsFailedToBeMappedTextField;
}

void ResultWindow::bindTables() {
  QTableView& patients = *m_widgets.patientsNoTableView;
  auto* patientModel = new ResultTableModel(*m_controller, TableId::patientsNo, patients, this);
  patientModel->attachTo(patients);
  m_models[TableId::patientsNo] = patientModel;
  // The patient list takes the window's background.
  QPalette patientPalette = patients.palette();
  patientPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
  patients.setPalette(patientPalette);
  // setModel() gives a view a new selection model, so this connection has to come after
  // attachTo().
  connect(patients.selectionModel(), &QItemSelectionModel::selectionChanged, this, &ResultWindow::userSelectionChanged);
  // Moving the keyboard through the list selects by arrow keys only; Tab leaves it.
  patients.installEventFilter(this);

  for (TableId table : kResultTables) {
    QTableView& view = tableView(table);
    auto* resultModel = new ResultTableModel(*m_controller, table, view, this);
    resultModel->attachTo(view);
    view.setPalette(statusTablePalette(view.palette()));
    m_models[table] = resultModel;
    connect(&view, &QTableView::doubleClicked, this,
            [this, table](const QModelIndex& index) { m_controller->doubleClickAction(table, index.row()); });
    // Lets eventFilter() open the detail from the keyboard, as the double click does with the
    // mouse.
    view.installEventFilter(this);
  }
}

QAction* ResultWindow::addCommand(QMenu& menu, MenuCommand command, const QKeySequence& shortcut,
                                  std::function<void()> handler) {
  QAction* action = menu.addAction(titleWithMnemonic(command));
  action->setShortcut(shortcut);
  // The shortcut works only while this window is the active one, so several result windows can use
  // the same keys without a clash.
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  // refreshActions() reaches only the actions in this map. It holds one per command: a second
  // action for the same command would replace the first, whose state would then no longer be
  // updated.
  m_actions[command] = action;
  return action;
}

void ResultWindow::buildMenus() {
  QMenu& file = *menuBar()->addMenu(tr("&File"));
  m_app.addOpenCommands(file, this);
  file.addSeparator();
  addCommand(file, MenuCommand::saveResults, QKeySequence::Save, [this] { saveResults(); });
  QMenu& exports = *file.addMenu(tr("&Export"));
  for (const ExportEntry& entry : kExports)
    addCommand(exports, entry.command, QKeySequence(), [this, handler = entry.handler] { (this->*handler)(); });
  addCommand(file, MenuCommand::print, QKeySequence::Print, [this] { print(); });
  file.addSeparator();
  // Not entered in m_actions, so refreshActions() leaves it enabled.
  file.addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
  m_app.addQuitCommand(file);

  QMenu& edit = *menuBar()->addMenu(tr("&Edit"));
  addCommand(edit, MenuCommand::copy, QKeySequence::Copy, [this] { copyReport(); });
  addCommand(edit, MenuCommand::makeSummaryTable, QKeySequence(tr("Ctrl+Shift+C")), [this] { makeSummaryTable(); });
  edit.addSeparator();
  QAction* preferences = edit.addAction(titleWithMnemonic(MenuCommand::preferences));
  preferences->setShortcut(QKeySequence(tr("Ctrl+,")));
  preferences->setMenuRole(QAction::PreferencesRole);
  connect(preferences, &QAction::triggered, &m_app, &AppDelegate::showPreferenceWindow);
  // Entered by hand, because this action does not go through addCommand(); refreshActions() would
  // otherwise pass it over.
  m_actions[MenuCommand::preferences] = preferences;

  QMenu& analysis = *menuBar()->addMenu(tr("&Analysis"));
  addCommand(analysis, MenuCommand::analyze, QKeySequence(tr("Ctrl+R")), [this] { m_controller->analyze(); });
  addCommand(analysis, MenuCommand::analyzeAll, QKeySequence(tr("Ctrl+Shift+R")),
             [this] { m_controller->analyzeAll(); });
  // This is Escape on the usual platforms. While the result detail is open, its event filter
  // claims the key first, so Escape closes the detail and does not cancel the job.
  addCommand(analysis, MenuCommand::cancel, QKeySequence::Cancel, [this] { m_controller->cancelOperation(); });
  analysis.addSeparator();
  addCommand(analysis, MenuCommand::showThresholds, QKeySequence(), [this] { showThresholds(); });

  QMenu& window = *menuBar()->addMenu(tr("&Window"));
  addCommand(window, MenuCommand::showErrorLog, QKeySequence(tr("Ctrl+L")),
             [this] { m_controller->showErrorLogWindow(); });
  addCommand(window, MenuCommand::showOverview, QKeySequence(tr("Ctrl+Shift+O")),
             [this] { m_overviewWindow->bringToFront(); });

  // Qt asks no one before a menu opens: the states are brought up to date then.
  for (QMenu* menu : {&file, &exports, &edit, &analysis, &window})
    connect(menu, &QMenu::aboutToShow, this, &ResultWindow::refreshActions);
}

void ResultWindow::refreshActions() {
  // A disabled action ignores its shortcut too. Shortcuts work without a menu being opened, so the
  // view methods also call this after a change instead of relying on aboutToShow alone.
  for (const auto& [command, action] : m_actions)
    action->setEnabled(validateMenuCommand(*m_controller, command));
}

void ResultWindow::userSelectionChanged() {
  // Set while this class changes the selection itself; passing that on would send the controller's
  // own selection back to it.
  if (m_applyingSelection) return;
  std::set<std::size_t> rows;
  for (const QModelIndex& index : m_widgets.patientsNoTableView->selectionModel()->selectedRows())
    rows.insert(static_cast<std::size_t>(index.row()));
  // The current row moves independently of the selection and need not be among the rows: a
  // Ctrl+click that deselects a row still leaves it current. Without a valid current index the
  // controller gets no most recent row.
  std::optional<std::size_t> mostRecent;
  const QModelIndex current = m_widgets.patientsNoTableView->selectionModel()->currentIndex();
  if (current.isValid()) mostRecent = static_cast<std::size_t>(current.row());
  m_controller->selectRowIndexes(rows, mostRecent);
}

void ResultWindow::copyReport() {
  // Also reached by the overview window's copyRequested signal, which a disabled menu action does
  // not hold back, so the check is needed here as well.
  if (!validateMenuCommand(*m_controller, MenuCommand::copy)) return;
  putPlainTextOnClipboard(m_controller->copy());
}

void ResultWindow::makeSummaryTable() {
  // Asks the document itself, since the table is made from the whole run and not from the
  // controller's selection.
  if (!m_document->validateUserInterfaceItem(DocumentAction::makeSummaryTable)) return;
  putPlainTextOnClipboard(m_document->makeSummaryTable());
}

void ResultWindow::saveResults() {
  if (!m_document->validateUserInterfaceItem(DocumentAction::saveTAVLOFile)) return;
  // Archived now: what is saved is what the window shows at the command, whatever follows.
  auto prepared = std::make_shared<PreparedResultDocument>(
      prepareResultDocument(m_document->results(), m_document->runProvenance()));
  // open() below returns at once, so the panel lives on the heap and frees itself on closing.
  auto* panel =
      new QFileDialog(this, tr("Save Results"), toQString(m_document->fastqFileDir()), tr("Tavlo results (*.tavlo)"));
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->selectFile(toQString(proposedFileName(m_document->fastqFileDir(), "tavlo")));
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setDefaultSuffix(QStringLiteral("tavlo"));
  panel->setWindowModality(Qt::WindowModal);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  connect(panel, &QFileDialog::fileSelected, this, [this, prepared](const QString& chosen) {
    std::string message;
    // From here on only this path is used, so that the file written and the entry in the recent
    // files are the same.
    const std::filesystem::path path = withResultDocumentExtension(toPath(chosen));
    if (!writeResultDocument(*prepared, path, message)) {
      // A failed write ends here, before the file could be listed among the recent ones.
      runAlert(message, "");
      return;
    }
    m_app.recentFiles().add(toQString(path.string()));
  });
  panel->open();
}

void ResultWindow::exportText(const QString& title, const std::string& text, const QString& kind,
                              const QString& extension) {
  // The name filter is put together from kind and extension: "HTML" and "html" give "HTML
  // (*.html)".
  auto* panel =
      new QFileDialog(this, title, toQString(m_document->fastqFileDir()), tr("%1 (*.%2)").arg(kind, extension));
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setDefaultSuffix(extension);
  panel->selectFile(toQString(proposedFileName(m_document->fastqFileDir(), toStdString(extension))));
  panel->setWindowModality(Qt::WindowModal);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  // Taken now: what is written is what the window shows at the command. A file it replaces is
  // the old one or the whole new one at every moment, never a part of it.
  connect(panel, &QFileDialog::fileSelected, this, [this, text, title](const QString& chosen) {
    // The handler works on its own copies of the text and the title; the parameters are references
    // that may end long before the user chooses a file.
    std::string reason;
    if (!platform::writeFileAtomically(toStdString(chosen), text, reason))
      runAlert(toStdString(tr("%1 could not be written to %2: %3.").arg(title, chosen, toQString(reason))), "");
  });
  panel->open();
}

void ResultWindow::exportReport() {
  // The menu state is only as fresh as the last refreshActions(), so the command is checked again
  // when it runs.
  if (!validateMenuCommand(*m_controller, MenuCommand::exportReport)) return;
  exportText(tr("Export Report"), m_controller->copy(), tr("Tab-separated text"), QStringLiteral("txt"));
}

void ResultWindow::exportSummaryTable() {
  if (!validateMenuCommand(*m_controller, MenuCommand::exportSummaryTable)) return;
  // The table of the whole run, the same text that makeSummaryTable() puts on the clipboard.
  exportText(tr("Export Summary Table"), m_document->makeSummaryTable(), tr("Tab-separated text"),
             QStringLiteral("tsv"));
}

void ResultWindow::exportHtmlReport() {
  if (!validateMenuCommand(*m_controller, MenuCommand::exportHtmlReport)) return;
  exportText(tr("Export HTML Report"),
             makeRunReportHtml(m_document->results().summaryForEachPatientMutAr, m_document->runProvenance()),
             tr("HTML"), QStringLiteral("html"));
}

void ResultWindow::printTo(QPrinter& printer) const {
  QTextDocument page;
  // No page size is set on the document, so print() breaks it into pages that fit the printer.
  page.setHtml(toQString(
      printableResultsHtml(m_document->results().summaryForEachPatientMutAr, m_controller->selectedRowIndexes())));
  page.print(&printer);
}

void ResultWindow::print() {
  if (!validateMenuCommand(*m_controller, MenuCommand::print)) return;
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(windowTitle());
  auto* dialog = new QPrintDialog(printer.get(), this);
  dialog->setWindowTitle(tr("Print Results"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Other than with saving and exporting, the page is made when the dialog is accepted, from the
  // results and the selection of that moment. The handler's share of the printer keeps it alive
  // for the dialog, which holds a plain pointer.
  connect(dialog, &QDialog::accepted, this, [this, printer] { printTo(*printer); });
  dialog->open();
}

bool ResultWindow::shows(const QString& path) const {
  // Both sides are made absolute, so a relative path matches its full form. Symbolic links are not
  // resolved: a link and its target count as different files.
  const QString wanted = QFileInfo(path).absoluteFilePath();
  if (QFileInfo(m_openedPath).absoluteFilePath() == wanted) return true;
  // For a saved results document only the path it was opened from counts, not the read files it
  // names.
  if (m_document->fileType() == kResultDocumentTypeName) return false;
  const QString dir = toQString(m_document->fastqFileDir());
  // An empty name is skipped, because joined to the folder it would name no file.
  for (const std::string& name : {m_document->file1(), m_document->file2()})
    if (!name.empty() && QFileInfo(dir + "/" + toQString(name)).absoluteFilePath() == wanted) return true;
  return false;
}

void ResultWindow::showThresholds() {
  const AppDelegate::Thresholds thresholds = m_app.thresholds();
  QMessageBox box(QMessageBox::Information, tr("ND1 and ND2 Threshold"),
                  tr("ND1 threshold: %1\nND2 threshold: %2").arg(thresholds.nD1).arg(thresholds.nD2), QMessageBox::Ok,
                  this);
  keepTitleWhole(box);
  box.exec();
}

void ResultWindow::runAlert(const std::string& messageText, const std::string& informativeText) {
  m_alerts.runAlert(messageText, informativeText);
}

void ResultWindow::fieldTextChanged(WindowField which, const std::string& text) {
  QLineEdit& shown = field(which);
  shown.setText(toQString(text));
  // setText() leaves the cursor at the end, which would scroll a long text to its tail; from
  // position 0 its beginning is shown.
  shown.setCursorPosition(0);
}

void ResultWindow::errorLogAppended(const std::string& message) { m_errorLogWindow->append(toQString(message)); }

void ResultWindow::errorLogWindowBroughtToFront() { m_errorLogWindow->bringToFront(); }

void ResultWindow::controlsChanged(bool analyzeButtonsEnabled, bool indicator) {
  m_widgets.analyzeButton->setEnabled(analyzeButtonsEnabled);
  m_widgets.analyzeAllButton->setEnabled(analyzeButtonsEnabled);
  m_widgets.busyIndicator->setVisible(indicator);
  // The same change that switches the buttons can alter which menu commands are allowed.
  refreshActions();
}

void ResultWindow::tableReloaded(TableId table) {
  // Handled first, because the detail's table has no entry in m_models and model() would throw.
  if (table == TableId::popover) {
    m_popover->reload();
    return;
  }
  // Held during the reset so that no selection signal from it can replace the controller's
  // selection, which is still needed below.
  m_applyingSelection = true;
  model(table).reload();
  // Cleared before patientSelectionChanged() is called, as that method sets and clears the same
  // flag. It is a plain bool, so a nested use would end the outer one early.
  m_applyingSelection = false;
  // Reloading drops a view's selection; the controller's stays and is shown again.
  if (table == TableId::patientsNo) {
    // The overview gets the new patients before the selection is shown again, because
    // patientSelectionChanged() has it look up the current patient's row.
    m_overviewWindow->patientsChanged();
    patientSelectionChanged(m_controller->selectedRowIndexes());
  }
  refreshActions();
}

void ResultWindow::patientSelectionChanged(const std::set<std::size_t>& rows) {
  QTableView& patients = *m_widgets.patientsNoTableView;
  const ResultTableModel& patientModel = model(TableId::patientsNo);
  QItemSelection selection;
  for (std::size_t row : rows) {
    const QModelIndex index = patientModel.index(static_cast<int>(row), 0);
    // One cell per row is enough: the Rows flag below widens each to its whole row. An empty set
    // gives an empty selection, and ClearAndSelect then just clears the list.
    selection.select(index, index);
  }
  m_applyingSelection = true;
  patients.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // A negative row means that no patient is selected; the view's current index then stays where it
  // is.
  if (m_controller->selectedRow() >= 0) {
    const QModelIndex current = patientModel.index(static_cast<int>(m_controller->selectedRow()), 0);
    // NoUpdate moves only the current index. Any selecting flag here could undo a selection of
    // several rows made just above.
    patients.selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    patients.scrollTo(current);
  }
  m_applyingSelection = false;
  m_overviewWindow->currentPatientChanged();
  refreshActions();
}

void ResultWindow::noticeVisibilityChanged(NoticeId notice, bool visible) {
  QLabel* label = nullptr;
  switch (notice) {
    case NoticeId::germlineDNAResult: label = m_widgets.germlineDNAResultTextField; break;
    case NoticeId::somaticDNAResult: label = m_widgets.somaticDNAResultTextField; break;
    case NoticeId::germlineRNAResult: label = m_widgets.germlineRNAResultTextField; break;
    case NoticeId::somaticRNAResult: label = m_widgets.somaticRNAResultTextField; break;
  }
  label->setVisible(visible);
}

void ResultWindow::popoverShown(TableId table, std::size_t row) {
  QTableView& view = tableView(table);
  // The whole row, so that the detail covers none of its values.
  QRect anchor;
  for (int column = 0; column < model(table).columnCount(); ++column)
    anchor |= view.visualRect(model(table).index(static_cast<int>(row), column));
  m_popover->showBeside(view, anchor);
}

void ResultWindow::jobFinished() {
  // Done before the signal, so whoever receives it finds the menu states already up to date.
  refreshActions();
  emit analysisFinished();
}

void ResultWindow::errorLogCleared() { m_errorLogWindow->clear(); }

void ResultWindow::errorLogJobBegan(const std::string& heading) { m_errorLogWindow->append(toQString(heading)); }

void ResultWindow::jobStatusChanged() {
  // The text is worked out for the moment of the call and does not move on until this is called
  // again.
  m_statusLine->setText(toQString(m_controller->jobStatusText(BatchProgress::Clock::now())));
}

void ResultWindow::changeEvent(QEvent* event) {
  // The window's own title is set before these windows are made.
  if (event->type() == QEvent::WindowTitleChange && m_errorLogWindow != nullptr && m_overviewWindow != nullptr) {
    // Both titles are derived from this window's title, so a change has to be passed on to them.
    m_errorLogWindow->followOwnerTitle();
    m_overviewWindow->followOwnerTitle();
  }
  QMainWindow::changeEvent(event);
}

bool ResultWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses of the watched tables matter here; other events take their normal way.
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // The window's Copy decides; a table must not copy a cell of its own when Copy is disabled.
  if (key->matches(QKeySequence::Copy)) return true;
  // Ctrl+Tab leaves a table as Tab does (a table would keep it).
  if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && key->modifiers().testFlag(Qt::ControlModifier))
    return focusNextPrevChild(key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier));
  // The patient list is watched too but is not in kResultTables, so Return and Space keep their
  // usual meaning there. A result table without a current row also lets the key through.
  for (TableId table : kResultTables) {
    QTableView& view = tableView(table);
    if (watched != &view || !opensDetail(*key) || !view.currentIndex().isValid()) continue;
    m_controller->doubleClickAction(table, view.currentIndex().row());
    // Consumed, so the table does not act on the same key as well.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void ResultWindow::closeEvent(QCloseEvent* event) {
  // With m_jobStopConfirmed set the window closes without asking, even while a job is running.
  if (m_controller->closingStopsAJob() && !m_jobStopConfirmed) {
    QMessageBox question(QMessageBox::Question, windowTitle(), toQString(kCloseDuringJobQuestion),
                         QMessageBox::NoButton, this);
    QPushButton* stop = question.addButton(tr("&Stop and Close"), QMessageBox::DestructiveRole);
    question.addButton(QMessageBox::Cancel);
    // Return therefore keeps the job running; stopping it takes a deliberate choice.
    question.setDefaultButton(QMessageBox::Cancel);
    keepTitleWhole(question);
    question.exec();
    // Whatever ends the question other than the stop button, Escape included, keeps the window
    // open.
    if (question.clickedButton() != stop) {
      event->ignore();
      return;
    }
  }
  // These are windows of their own, which would not be closed just because this one is.
  m_popover->close();
  m_overviewWindow->close();
  m_errorLogWindow->close();
  event->accept();
  // Sent only when the close goes through; a declined question has already returned above.
  emit closed(this);
}

void ResultWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance here Qt sends no drop, so a drag that carries no local file is refused from
  // the start.
  if (AppDelegate::localFilesOf(*event->mimeData()).isEmpty()) return;
  event->acceptProposedAction();
}

void ResultWindow::dropEvent(QDropEvent* event) {
  // Read again from the drop's own data, because nothing is kept from dragEnterEvent().
  const QStringList files = AppDelegate::localFilesOf(*event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  m_app.openFiles(files);
}

}  // namespace tavlo::desktop
