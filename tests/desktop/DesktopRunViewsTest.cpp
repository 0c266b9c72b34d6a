/*
 * Drives the finished desktop application as a user would, with clicks, keys, menus and file
 * panels, and compares what the windows show or write with the results held by the document. Most
 * tests go through analyzed(), which opens a file, runs Analyze All and waits for the job; the
 * tests about running jobs install hooks that hold the worker instead. Each test builds its own
 * DesktopApp, but the preferences, the clipboard and the application font are shared by the
 * process. The helpers at the top find patients, panels, commands and overlapping controls for the
 * tests below.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "CountChart.h"
#include "DesktopTestSupport.h"
#include "ErrorLogWindow.h"
#include "OverviewWindow.h"
#include "PreferencesWindow.h"
#include "QtText.h"
#include "ResultPopover.h"
#include "StartWindow.h"
#include "calling/PreferenceTable.h"
#include "report/RunReportHtml.h"
#include "calling/RecordFigures.h"
#include "document/TavloDocument.h"
#include "platform/NumberFormat.h"
#include "ui/ResultDetail.h"

namespace tavlo::desktop::test {
namespace {

// The row is a position in the document's own list of results, not in a sorted or filtered view.
// It is not checked against the size of the list, so callers must pass a row that exists.
const SummaryForEachPatient& patientAt(ResultWindow& window, int row) {
  return *window.document().results().summaryForEachPatientMutAr[static_cast<std::size_t>(row)];
}

// The texts of every element of `object`'s accessible tree, as a screen reader reads them.
QStringList accessibleTexts(QAccessibleInterface* element) {
  // The tree is walked depth first, and each element adds its name and then its value, even if
  // they are empty. A null element gives an empty list, which ends the recursion for a child that
  // has no interface.
  QStringList texts;
  if (element == nullptr) return texts;
  texts << element->text(QAccessible::Name) << element->text(QAccessible::Value);
  for (int child = 0; child < element->childCount(); ++child) texts << accessibleTexts(element->child(child));
  return texts;
}

// The application's top-level accessible elements that stand for `widget`.
bool isTopLevelAccessible(QWidget& widget) {
  // The children of the interface for qApp are the top-level elements. They are matched by the
  // identity of the object behind them, so a widget reachable only through its parent window does
  // not count.
  QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
  for (int child = 0; child < application->childCount(); ++child)
    if (application->child(child)->object() == &widget) return true;
  return false;
}

// Confirms the file panel of `window` titled `title` with `chosen`.
void chooseInPanel(QWidget& window, const QString& title, const QString& chosen) {
  // Panels of earlier exports may still be children of the window, so a panel must be visible as
  // well as carry the right title. QVERIFY2 returns from this helper only: a missing panel is
  // recorded as a failure while the calling test runs on.
  QFileDialog* panel = nullptr;
  for (QFileDialog* candidate : window.findChildren<QFileDialog*>())
    if (candidate->windowTitle() == title && candidate->isVisible()) panel = candidate;
  QVERIFY2(panel != nullptr, qPrintable(title));
  panel->selectFile(chosen);
  // QFileDialog narrows accept() to protected, while QDialog has it public. The call through the
  // base class is still virtual, so the file panel's own handling runs.
  static_cast<QDialog*>(panel)->accept();
}

// A file that cannot be opened gives an empty array, so a comparison with the expected text fails
// instead of stopping the run.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every action of `menu` and its submenus but the recent files, which are named by their files.
QList<QAction*> commandsOf(QMenu& menu) {
  QList<QAction*> commands;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    // The action that opens a submenu is listed before the commands inside it. Callers rely on
    // this to find the Export entry itself, and the mnemonic check covers submenu titles too.
    commands << action;
    if (action->menu() != nullptr && !action->text().contains("Recent")) commands << commandsOf(*action->menu());
  }
  return commands;
}

// The first two shown controls of `window`'s central area that overlap each other, or nothing.
QString overlappingControls(QMainWindow& window) {
  // The controls are collected first and then compared in pairs, each pair once. Hidden controls
  // are left out, since a hidden notice may share its place with something else.
  QList<QWidget*> controls;
  for (QWidget* widget : window.centralWidget()->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                         qobject_cast<QAbstractButton*>(widget) || qobject_cast<QTableView*>(widget);
    if (control && widget->isVisible()) controls << widget;
  }
  for (qsizetype i = 0; i < controls.size(); ++i) {
    for (qsizetype j = i + 1; j < controls.size(); ++j) {
      // Both rectangles are mapped to window coordinates, because controls in different containers
      // have positions relative to different parents. Controls that merely touch do not intersect:
      // one of height 20 at y 0 ends at y 19, and the next may start at y 20.
      const QRect a(controls[i]->mapTo(&window, QPoint(0, 0)), controls[i]->size());
      const QRect b(controls[j]->mapTo(&window, QPoint(0, 0)), controls[j]->size());
      if (a.intersects(b)) return controls[i]->objectName() + " and " + controls[j]->objectName();
    }
    // Each control must also lie wholly inside the window, as a layout could avoid overlaps by
    // pushing controls past the edge. The returned text names the culprit, so a comparison with an
    // empty string reports it.
    const QRect area(controls[i]->mapTo(&window, QPoint(0, 0)), controls[i]->size());
    if (!window.rect().contains(area)) return controls[i]->objectName() + " outside the window";
  }
  return {};
}

}  // namespace

class DesktopRunViewsTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void theFieldsShowTheSelectedPatientOnceTheJobHasEnded();
  void theOverviewSortsFiltersAndSelectsPatients();
  void theStatusLineTellsThePatientOfHowManyAndTheTimeLeft();
  void keyboardMovesBetweenControlsAndOpensTheDetail();
  void screenReadersFindTheDetailAndTheNoticesTexts();
  void copyWithNothingSelectedLeavesTheClipboard();
  void everyCommandHasAMnemonicAndPreferencesCloseByKey();
  void leavingDuringAJobAsksOnce();
  void theErrorLogNamesEachJobAndCanBeSavedAndCleared();
  void openFilesAreToldApartAndRaisedInsteadOfOpenedTwice();
  void exportsWriteTheTextsOfTheCommandsAndPrintGivesAPdf();
  void theDetailShowsTheQualityFiguresAndAChartOfTheCounts();
  void nothingOverlapsInASmallWindowAndTablesKeepTheirHeight();
  void nothingOverlapsAtTwiceTheTextSize();

 private:
  ResultWindow* analyzed(DesktopApp& desktop, const QString& file);
};

void DesktopRunViewsTest::initTestCase() {
  quietOffscreenNotes();
  // The rate is switched on before the first DesktopApp exists, so it holds for all tests here.
  // The screen reader test needs it, as it looks for a result row with a comment that the detail
  // reads out as the false positive rate.
  platform::PreferencesStore::standardUserDefaults().setValue(preference::kCalculateFalsePositiveRate.key, true);
}

// Returns the window once its job has ended, or null if the file did not open or waitForJob()
// reported failure. Callers must check for null before they use the window. The window is shown
// first so that the click reaches a visible button.
ResultWindow* DesktopRunViewsTest::analyzed(DesktopApp& desktop, const QString& file) {
  ResultWindow* window = desktop.app->openFile(file);
  if (window == nullptr) return nullptr;
  window->show();
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  return waitForJob(*window) ? window : nullptr;
}

void DesktopRunViewsTest::theFieldsShowTheSelectedPatientOnceTheJobHasEnded() {
  // The demonstration run and, last, a patient whose read names disagree: it fails after the
  // last good patient was listed and writes its own names and totals into the fields.
  const QString run = freshDirectory("fields-run");
  // The run is copied to a fresh folder so that the bad pair can be added without changing the
  // demonstration run the other tests share.
  for (const QString& name : QDir(demoRunDirectory()).entryList(QDir::Files))
    QVERIFY(QFile::copy(demoRunDirectory() + "/" + name, run + "/" + name));
  // Each file gets a single record, equal but for its name: a1 in the first file and b1 in the
  // second. The name is thus the only thing in which the pair disagrees.
  for (const auto& [name, readName] :
       {std::pair{"/Zulu_S99_L001_R1_001.fastq", "@a1"}, std::pair{"/Zulu_S99_L001_R2_001.fastq", "@b1"}}) {
    QFile file(run + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(readName) + "\nACGTACGTACGTACGTACGT\n+\nIIIIIIIIIIIIIIIIIIII\n");
  }
  DesktopApp desktop;
  ResultWindow* window = analyzed(desktop, run + "/Delta_S1_L001_R1_001.fastq.gz");
  QVERIFY(window != nullptr);
  const DocumentWidgets& w = window->widgets();
  const int last = window->tableView(TableId::patientsNo).model()->rowCount() - 1;
  // Rows count from 0, so five patients give 4. The Zulu pair fails and must not add a sixth row.
  QCOMPARE(last, 4);
  // The last row is checked first and without a click, as it must be the selected one when the job
  // ends. Only then is row 1 clicked, which shows that the fields also follow a later selection.
  for (int row : {last, 1}) {
    if (row != last) clickRow(window->tableView(TableId::patientsNo), row);
    const SummaryForEachPatient& shown = patientAt(*window, row);
    QCOMPARE(w.file1TextField->text(), toQString(shown.file1));
    QCOMPARE(w.file2TextField->text(), toQString(shown.file2));
    QCOMPARE(w.totalNumberOfReadsTextField->text(), toQString(formatLong(shown.totalNumberOfReads)));
    QCOMPARE(w.readsMappedTextField->text(), toQString(formatLong(shown.readsMapped)));
    QCOMPARE(w.readsFailedToBeMappedTextField->text(), toQString(formatLong(shown.readsFailedToBeMapped)));
  }
}

void DesktopRunViewsTest::theOverviewSortsFiltersAndSelectsPatients() {
  DesktopApp desktop;
  ResultWindow* window = analyzed(desktop, demoRunFirstFile());
  QVERIFY(window != nullptr);
  // The patient list: the number and the sample name.
  QTableView& patients = window->tableView(TableId::patientsNo);
  QCOMPARE(patients.model()->columnCount(), 2);
  for (int row = 0; row < patients.model()->rowCount(); ++row) {
    QCOMPARE(patients.model()->index(row, 0).data().toString(), toQString(patientAt(*window, row).patientNo));
    QCOMPARE(patients.model()->index(row, 1).data().toString(), toQString(sampleName(patientAt(*window, row))));
  }

  window->action(MenuCommand::showOverview).trigger();
  OverviewWindow& overview = window->overviewWindow();
  // The overview must be on screen before its header is clicked, since the click position is
  // worked out from the laid-out column sizes.
  QVERIFY(QTest::qWaitForWindowExposed(&overview));
  QTableView& table = overview.overviewTableView();
  QCOMPARE(table.model()->rowCount(), 5);
  QCOMPARE(table.model()->headerData(3, Qt::Horizontal).toString(), QString("Read pairs"));
  // The current patient's row is selected there too.
  QCOMPARE(table.selectionModel()->selectedRows().front().row(), 4);

  // A click on a column's title sorts by it; a second click reverses.
  const auto pairsOfRow = [&](int row) { return table.model()->index(row, 3).data().toString().toLongLong(); };
  QHeaderView& header = *table.horizontalHeader();
  // The point is the middle of the title, in the coordinates of the header's viewport, which is
  // also where the click is sent. A section that starts at 200 and is 80 wide is clicked at x 240.
  const QPoint pairsTitle(header.sectionViewportPosition(3) + header.sectionSize(3) / 2, header.height() / 2);
  // The first click must sort upwards and the second downwards, so the order of these two values
  // matters. Counts are compared as numbers, because as text 10 would come before 9, and equal
  // neighbours are allowed.
  for (bool ascending : {true, false}) {
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, pairsTitle);
    for (int row = 1; row < 5; ++row)
      QVERIFY2(ascending ? pairsOfRow(row - 1) <= pairsOfRow(row) : pairsOfRow(row - 1) >= pairsOfRow(row),
               qPrintable(QString("row %1").arg(row)));
  }

  // A patient chosen in the patient list is selected here too.
  clickRow(patients, 1);
  // The overview is still sorted by read pairs, so its row numbers no longer match those of the
  // patient list. The patient is therefore recognised by the number in column 2.
  QCOMPARE(table.model()->index(table.selectionModel()->selectedRows().front().row(), 2).data().toString(),
           toQString(patientAt(*window, 1).patientNo));

  // Selecting a row shows its patient in the document window.
  const int target = 2;
  // The number is read before the click and compared afterwards with the patient at the
  // controller's selected row. That row counts in the document's order, so comparing it with
  // target directly would be wrong in a sorted table.
  const QString targetNo = table.model()->index(target, 2).data().toString();
  clickRow(table, target);
  QCOMPARE(toQString(patientAt(*window, static_cast<int>(window->controller().selectedRow())).patientNo), targetNo);
  QCOMPARE(window->widgets().file1TextField->text(),
           toQString(patientAt(*window, static_cast<int>(window->controller().selectedRow())).file1));

  // Copy there copies the report of the patient chosen, not a cell.
  QApplication::clipboard()->setText("earlier");
  // A shortcut acts in the active window, so the overview has to be active before the keys are
  // sent. Otherwise the copy could be handled elsewhere or not at all.
  overview.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&overview));
  table.setFocus();
  QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboardBytes(), QByteArray::fromStdString(window->controller().copy()));
  // The report begins with the path of the patient's first file. This check ties the clipboard to
  // the selected patient, which the comparison with copy() alone would not show if both were
  // empty.
  QVERIFY(clipboardBytes().startsWith(toQString(patientAt(*window, static_cast<int>(window->controller().selectedRow())).file1).toUtf8()));

  // The search field keeps the rows that hold its text.
  QTest::keyClicks(&overview.filterField(), "alpha");
  // The typed text is in lower case and the sample is called Alpha, so the search must ignore
  // case. Clearing the field has to bring back all five rows.
  QCOMPARE(table.model()->rowCount(), 1);
  QCOMPARE(table.model()->index(0, 0).data().toString(), QString("Alpha"));
  overview.filterField().clear();
  QCOMPARE(table.model()->rowCount(), 5);
}

void DesktopRunViewsTest::theStatusLineTellsThePatientOfHowManyAndTheTimeLeft() {
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(window != nullptr);
  // Both variables are read by the job's thread and the test's thread, hence atomic. The hook
  // refers to them, so they must outlive the job; the wait further down sees to that.
  std::atomic<bool> held{true};
  std::atomic<int> began{0};
  window->document().setJobHooks({{}, [&](std::int64_t) {
                                    // fetch_add() returns the count before adding. The first call
                                    // gets 0 and passes, the second gets 1 and spins until held is
                                    // cleared, and by then began is 2. The job thus stands still
                                    // in its second patient while the status line is read.
                                    if (began.fetch_add(1) == 1)
                                      while (held.load()) std::this_thread::yield();
                                  }});
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  QTRY_COMPARE(began.load(), 2);
  // The text is polled, because it may reach the window only when the event loop runs, some time
  // after the hook was entered.
  QTRY_VERIFY2(window->statusLine().text().startsWith("Patient 2 of 5: "), qPrintable(window->statusLine().text()));
  QVERIFY2(window->statusLine().text().contains(" left"), qPrintable(window->statusLine().text()));
  // The job can only end once the hook lets go, so this must come before the wait.
  held = false;
  QVERIFY(waitForJob(*window));
  QVERIFY2(window->statusLine().text().startsWith("Done: 5 patients in "), qPrintable(window->statusLine().text()));
}

void DesktopRunViewsTest::keyboardMovesBetweenControlsAndOpensTheDetail() {
  DesktopApp desktop;
  ResultWindow* window = analyzed(desktop, demoRunFirstFile());
  QVERIFY(window != nullptr);
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  QTableView& patients = window->tableView(TableId::patientsNo);
  clickRow(patients, 3);
  QVERIFY(patients.hasFocus());
  // Tab and Ctrl+Tab move on to the next control and leave the selection as it is.
  QTest::keyClick(&patients, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), &window->tableView(TableId::germlineDNAResult));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), &window->tableView(TableId::somaticDNAResult));
  // Two steps back are needed: from the somatic DNA table to the germline DNA table, and from
  // there to the patient list.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), &patients);
  QTest::keyClick(&patients, Qt::Key_Tab, Qt::ControlModifier);
  QCOMPARE(QApplication::focusWidget(), &window->tableView(TableId::germlineDNAResult));
  patients.setFocus();
  // Row 3 was clicked before any of the focus moves, so it must still be selected after all of
  // them. A Tab handled as a move between cells would have changed it.
  QCOMPARE(window->controller().selectedRow(), 3);

  // Return or Space on a result row opens its detail; Escape closes it and gives the keys back.
  QTableView& somatic = window->tableView(TableId::somaticDNAResult);
  somatic.setFocus();
  // Row 1 is made current because the key acts on the current row. The detail is checked below
  // against result 1 of patient 3.
  somatic.setCurrentIndex(somatic.model()->index(1, 0));
  ResultPopover& detail = window->popover();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    QTest::keyClick(&somatic, key);
    QTRY_VERIFY(detail.isVisible());
    // The detail must hold one line per entry of the result that was opened, which shows that the
    // key opened the right row and not just some detail.
    QCOMPARE(static_cast<std::size_t>(detail.popoverTableView().model()->rowCount()),
             patientAt(*window, 3).somaticDNAResultMutAr[1]->mutDomain->mutationMutAr.size());
    // Escape goes to whichever widget has the focus, as a real key press would. Waiting for the
    // focus to return to the table also prepares the next pass, which sends its key there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!detail.isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), &somatic);
  }
  // The detail stands beside the row and covers none of its cells.
  QTest::keyClick(&somatic, Qt::Key_Return);
  QTRY_VERIFY(detail.isVisible());
  for (int column = 0; column < somatic.model()->columnCount(); ++column) {
    // visualRect() is relative to the table's viewport, while frameGeometry() is in screen
    // coordinates and includes the window frame. The cell has to be mapped to the screen before
    // the two can be compared.
    const QRect cell = somatic.visualRect(somatic.model()->index(1, column));
    const QRect onScreen(somatic.viewport()->mapToGlobal(cell.topLeft()), cell.size());
    QVERIFY2(!detail.frameGeometry().intersects(onScreen), qPrintable(QString("column %1").arg(column)));
  }
  detail.close();
}

void DesktopRunViewsTest::screenReadersFindTheDetailAndTheNoticesTexts() {
  DesktopApp desktop;
  ResultWindow* window = analyzed(desktop, demoRunFirstFile());
  QVERIFY(window != nullptr);
  clickRow(window->tableView(TableId::patientsNo), 3);
  const SummaryForEachPatient& patient = patientAt(*window, 3);
  // The search stops at the first result that has a comment. If there is none, the row stays at -1
  // and the check after the loop fails before it can be used as an index.
  int withRate = -1;
  for (std::size_t row = 0; row < patient.somaticDNAResultMutAr.size() && withRate < 0; ++row)
    if (!patient.somaticDNAResultMutAr[row]->comment.empty()) withRate = static_cast<int>(row);
  QVERIFY(withRate >= 0);
  window->controller().doubleClickAction(TableId::somaticDNAResult, withRate);
  ResultPopover& detail = window->popover();
  QTRY_VERIFY(detail.isVisible());
  QVERIFY(isTopLevelAccessible(detail));
  // The texts are gathered once while the detail is open. contains() on the list matches whole
  // texts, so each entry name must be read as an element of its own and not as part of a longer
  // sentence.
  const QStringList read = accessibleTexts(QAccessible::queryAccessibleInterface(&detail));
  const ReportSomaticDNA& row = *patient.somaticDNAResultMutAr[static_cast<std::size_t>(withRate)];
  for (const MutationPtr& entry : row.mutDomain->mutationMutAr)
    QVERIFY2(read.contains(toQString(entry->name)), qPrintable(toQString(entry->name)));
  QVERIFY2(read.contains("False positive rate = " + toQString(row.comment)), qPrintable(read.join(" | ")));
  detail.close();

  // A notice is read by its visible text.
  for (QLabel* notice : {window->widgets().germlineDNAResultTextField, window->widgets().somaticDNAResultTextField,
                         window->widgets().germlineRNAResultTextField, window->widgets().somaticRNAResultTextField})
    QCOMPARE(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name), notice->text());
}

void DesktopRunViewsTest::copyWithNothingSelectedLeavesTheClipboard() {
  DesktopApp desktop;
  ResultWindow* window = analyzed(desktop, demoRunFirstFile());
  QVERIFY(window != nullptr);
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  window->controller().selectRowIndexes({});
  // The menu command is disabled without a selection, but the keys are tried all the same, since a
  // table view can handle Ctrl+C by itself.
  QVERIFY(!window->action(MenuCommand::copy).isEnabled());
  for (TableId table : {TableId::patientsNo, TableId::somaticDNAResult}) {
    QApplication::clipboard()->setText("earlier");
    QTableView& view = window->tableView(table);
    view.setFocus();
    // NoUpdate makes the cell current without selecting it. Qt's item views copy the current cell
    // on Ctrl+C, so without a current cell the test could pass without trying that case.
    view.selectionModel()->setCurrentIndex(view.model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QVERIFY(window->controller().selectedRowIndexes().empty());
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("earlier"));
  }
}

void DesktopRunViewsTest::everyCommandHasAMnemonicAndPreferencesCloseByKey() {
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(window != nullptr);
  for (QMainWindow* withMenus :
       {static_cast<QMainWindow*>(window), static_cast<QMainWindow*>(&desktop.app->startWindow())}) {
    for (QAction* menu : withMenus->menuBar()->actions()) {
      QVERIFY2(menu->text().contains('&'), qPrintable(menu->text()));
      // Submenu titles and their commands are included, but not the entries of the recent files,
      // whose names come from the files.
      for (QAction* command : commandsOf(*menu->menu()))
        QVERIFY2(command->text().contains('&'), qPrintable(command->text()));
    }
  }
  QCOMPARE(window->action(MenuCommand::preferences).shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));

  PreferencesWindow& preferences = desktop.app->preferenceWindow();
  // The same preferences window is opened twice, closed first by Escape and then by its button.
  // The second pass also shows that it can be opened again after it was closed.
  for (bool byEscape : {true, false}) {
    desktop.app->showPreferenceWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&preferences));
    if (byEscape) {
      QTest::keyClick(&preferences, Qt::Key_Escape);
    } else {
      // The button is found by its label with the mnemonic mark removed, so the test does not
      // depend on which letter carries it.
      QPushButton* close = nullptr;
      for (QPushButton* button : preferences.findChildren<QPushButton*>())
        if (withoutMnemonic(button->text()) == "Close") close = button;
      QVERIFY(close != nullptr);
      QTest::mouseClick(close, Qt::LeftButton);
    }
    QVERIFY(!preferences.isVisible());
  }
}

void DesktopRunViewsTest::leavingDuringAJobAsksOnce() {
  DesktopApp desktop;
  ResultWindow* first = desktop.app->openFile(demoRunFirstFile());
  ResultWindow* second = desktop.app->openFile(demoRunDirectory() + "/Bravo_S2_L001_R1_001.fastq.gz");
  QVERIFY(first != nullptr && second != nullptr && first != second);
  // One flag holds the jobs of both windows, so both are surely still running when the questions
  // are asked, however fast the machine is.
  std::atomic<bool> held{true};
  for (ResultWindow* window : {first, second})
    window->document().setJobHooks({{}, [&](std::int64_t) {
                                      while (held.load()) std::this_thread::yield();
                                    }});
  QTest::mouseClick(first->widgets().analyzeAllButton, Qt::LeftButton);
  QTest::mouseClick(second->widgets().analyzeAllButton, Qt::LeftButton);

  {
    QuestionAnswerer keep("Cancel");
    // close() returns false when the window refuses to close, which is what the answer Cancel must
    // lead to.
    QVERIFY(!first->close());
    QCOMPARE(keep.texts, QStringList({toQString(kCloseDuringJobQuestion)}));
    // Quit asks once for both jobs.
    QAction* quit = nullptr;
    for (QAction* command : commandsOf(*first->menuBar()->actions().front()->menu()))
      if (withoutMnemonic(command->text()) == "Quit") quit = command;
    QVERIFY(quit != nullptr);
    quit->trigger();
    // One text came from closing the window and one from Quit. If Quit asked for each running job,
    // there would be three.
    QCOMPARE(keep.texts.size(), 2);
    QCOMPARE(keep.texts.back(), toQString(kQuitDuringJobQuestion));
  }
  QCOMPARE(desktop.app->windows().size(), 2);
  QVERIFY(first->controller().closingStopsAJob());

  held = false;
  // The second window's job must have ended before closing it can go without a question. The limit
  // is 60000 milliseconds, far above the default of the QTRY macros.
  QTRY_VERIFY_WITH_TIMEOUT(!second->controller().closingStopsAJob(), 60000);
  // Without a job there is nothing to ask.
  QuestionAnswerer none("Cancel");
  QVERIFY(second->close());
  QVERIFY(none.texts.isEmpty());
  // The hook reads held by reference, and held is destroyed before desktop. Waiting here lets the
  // first job end while the flag still exists.
  QTRY_VERIFY_WITH_TIMEOUT(!first->controller().closingStopsAJob(), 60000);
}

void DesktopRunViewsTest::theErrorLogNamesEachJobAndCanBeSavedAndCleared() {
  const QString run = runWithAFailingPatient("log-run");
  QVERIFY(!run.isEmpty());
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(run + "/Echo_S4_L001_R1_001.fastq.gz");
  QVERIFY(window != nullptr);
  window->show();
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  QVERIFY(waitForJob(*window));
  // A second job is run on the same window so that the log has two headings to tell apart: one for
  // the whole folder and one for a single file.
  QTest::mouseClick(window->widgets().analyzeButton, Qt::LeftButton);
  QVERIFY(waitForJob(*window));

  ErrorLogWindow& log = window->errorLogWindow();
  const QStringList lines = log.text().split('\n');
  QStringList headings;
  for (const QString& line : lines)
    if (line.startsWith("=== ")) headings << line;
  QCOMPARE(headings.size(), 2);
  QVERIFY2(headings[0].endsWith(" Analyze All " + run + " ==="), qPrintable(headings[0]));
  QVERIFY2(headings[1].endsWith(" Analyze " + run + "/Echo_S4_L001_R1_001.fastq.gz ==="), qPrintable(headings[1]));
  // The first job's messages, each as it was logged, stand between its heading and the next.
  QCOMPARE(lines.front(), headings[0]);
  // section() with field 0 gives everything before the second heading, that is, only what the
  // first job logged.
  const QString firstJob = log.text().section(headings[1], 0, 0);
  QVERIFY(firstJob.contains("Error occurred for files " + run + "/P9_S9_L001_R1_001.fastq and " + run +
                            "/P9_S9_L001_R2_001.fastq\n"));
  // With the two heading lines taken out, the window's text must equal the controller's log
  // exactly. The headings are thus the window's own addition and no message is lost or changed.
  // remove() works on a copy, so the log itself stays as it is.
  QVERIFY(log.text().remove(headings[0] + "\n").remove(headings[1] + "\n") ==
          toQString(window->controller().errorLogText()));

  const QString saved = freshDirectory("log") + "/log.txt";
  QVERIFY(log.findChild<QPushButton*>("saveButton") != nullptr);
  // The path is handed to saveTo() directly, without a file panel; the line above only makes sure
  // that the button exists.
  QVERIFY(log.saveTo(saved));
  QCOMPARE(fileBytes(saved), log.text().toUtf8());

  QTest::mouseClick(log.findChild<QPushButton*>("clearButton"), Qt::LeftButton);
  QCOMPARE(log.text(), QString());
  // Clearing must empty the controller's text as well as the view, or the old messages could come
  // back with the next job.
  QCOMPARE(window->controller().errorLogText(), std::string());
}

void DesktopRunViewsTest::openFilesAreToldApartAndRaisedInsteadOfOpenedTwice() {
  // Two runs that both hold Delta_S1_L001_R1_001.fastq.gz.
  const QString runs = freshDirectory("two-runs");
  for (const char* folder : {"/runA", "/runB"}) {
    QDir().mkpath(runs + folder);
    for (const char* name : {"/Delta_S1_L001_R1_001.fastq.gz", "/Delta_S1_L001_R2_001.fastq.gz"})
      QVERIFY(QFile::copy(demoRunDirectory() + name, runs + folder + name));
  }
  DesktopApp desktop;
  // The list of recent files may hold entries from earlier tests. It is emptied so that the labels
  // compared below are exactly those of the files opened here.
  desktop.app->recentFiles().clear();
  ResultWindow* a = desktop.app->openFile(runs + "/runA/Delta_S1_L001_R1_001.fastq.gz");
  ResultWindow* b = desktop.app->openFile(runs + "/runB/Delta_S1_L001_R1_001.fastq.gz");
  QVERIFY(a != nullptr && b != nullptr && a != b);
  // Both windows are open by now, and the file name alone would be the same for each, so the
  // folder name is put in front.
  QCOMPARE(a->windowTitle(), QString("runA/Delta_S1_L001_R1_001.fastq.gz"));
  QCOMPARE(b->windowTitle(), QString("runB/Delta_S1_L001_R1_001.fastq.gz"));
  QCOMPARE(a->errorLogWindow().windowTitle(), "Error Log — " + a->windowTitle());
  // Two runs whose folders share a name are told apart by the folder above.
  QDir().mkpath(runs + "/2027/runA");
  for (const char* name : {"/Delta_S1_L001_R1_001.fastq.gz", "/Delta_S1_L001_R2_001.fastq.gz"})
    QVERIFY(QFile::copy(demoRunDirectory() + name, runs + "/2027/runA" + name));
  ResultWindow* c = desktop.app->openFile(runs + "/2027/runA/Delta_S1_L001_R1_001.fastq.gz");
  QVERIFY(c != nullptr);
  QCOMPARE(c->windowTitle(), QString("2027/runA/Delta_S1_L001_R1_001.fastq.gz"));
  // Opening the third file changes the title of a window that was already open, because runA alone
  // no longer identifies it. The runB window has no such clash and keeps its short title, as the
  // recent labels below show.
  QCOMPARE(a->windowTitle(), QFileInfo(runs).fileName() + "/runA/Delta_S1_L001_R1_001.fastq.gz");
  QCOMPARE(a->overviewWindow().windowTitle(), "Run Overview — " + a->windowTitle());
  // The newest file comes first. The files were opened in the order a, b, c, so the labels are
  // expected as c, b, a, with the same wording as the titles.
  QCOMPARE(desktop.app->recentFileLabels(),
           QStringList({c->windowTitle(), "runB/Delta_S1_L001_R1_001.fastq.gz", a->windowTitle()}));
  c->close();
  // With the third window gone the clash is over, so the title must shrink back to one folder.
  QCOMPARE(a->windowTitle(), QString("runA/Delta_S1_L001_R1_001.fastq.gz"));
  // The same file, or the other file of an open pair, raises its window.
  QCOMPARE(desktop.app->openFile(runs + "/runA/Delta_S1_L001_R1_001.fastq.gz"), a);
  // This path has a superfluous dot and names the second file of the pair. It must still lead to
  // the window opened with the first file, so paths cannot be compared as plain text.
  QCOMPARE(desktop.app->openFile(runs + "/runA/./Delta_S1_L001_R2_001.fastq.gz"), a);
  QCOMPARE(desktop.app->windows().size(), 2);

  // The save panel proposes the run folder's name; the saved document is a recent file.
  QTest::mouseClick(a->widgets().analyzeAllButton, Qt::LeftButton);
  QVERIFY(waitForJob(*a));
  a->action(MenuCommand::saveResults).trigger();
  auto* panel = a->findChild<QFileDialog*>();
  QVERIFY(panel != nullptr);
  // The panel is read before a file is chosen, so this is the proposed name. It is made from the
  // run folder, not from the Delta file that was opened.
  QCOMPARE(QFileInfo(panel->selectedFiles().value(0)).fileName(), QString("runA.tavlo"));
  panel->selectFile(runs + "/runA.tavlo");
  static_cast<QDialog*>(panel)->accept();
  QCOMPARE(desktop.app->recentFiles().files().front(), runs + "/runA.tavlo");
}

void DesktopRunViewsTest::exportsWriteTheTextsOfTheCommandsAndPrintGivesAPdf() {
  DesktopApp desktop;
  ResultWindow* window = analyzed(desktop, demoRunFirstFile());
  QVERIFY(window != nullptr);
  // All patients are selected first, so that the report export below has more than a single
  // patient to write.
  QTest::keyClick(&window->tableView(TableId::patientsNo), Qt::Key_A, Qt::ControlModifier);
  QMenu* exports = nullptr;
  for (QAction* command : commandsOf(*window->menuBar()->actions().front()->menu()))
    if (withoutMnemonic(command->text()) == "Export") exports = command->menu();
  QVERIFY(exports != nullptr);
  QStringList titles;
  for (QAction* entry : exports->actions()) titles << withoutMnemonic(entry->text());
  QCOMPARE(titles, QStringList({"Report…", "Summary Table…", "HTML Report…"}));

  const QString dir = freshDirectory("exports");
  window->action(MenuCommand::exportReport).trigger();
  chooseInPanel(*window, "Export Report", dir + "/report.txt");
  // The file is read right after the panel is accepted, so the export must have finished writing
  // by then. The expected text is the one Copy gives for the same selection.
  QCOMPARE(fileBytes(dir + "/report.txt"), QByteArray::fromStdString(window->controller().copy()));
  window->action(MenuCommand::exportSummaryTable).trigger();
  chooseInPanel(*window, "Export Summary Table", dir + "/summary.tsv");
  // The table must match byte for byte what the command line prints for the same run folder, so a
  // change to either side alone makes this fail.
  QCOMPARE(fileBytes(dir + "/summary.tsv"), runCli({"analyze", "--all", "--summary", "-", demoRunDirectory()}));
  // The run report of the window's results, as tavlo-cli writes it from them.
  window->action(MenuCommand::exportHtmlReport).trigger();
  chooseInPanel(*window, "Export HTML Report", dir + "/report.html");
  const QByteArray html = fileBytes(dir + "/report.html");
  QCOMPARE(html, QByteArray::fromStdString(makeRunReportHtml(window->document().results().summaryForEachPatientMutAr,
                                                             window->document().runProvenance())));
  QVERIFY(html.startsWith("<!DOCTYPE html>"));
  QVERIFY(html.contains("Delta"));

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir + "/results.pdf");
  // The printer is set up to write a PDF file and passed in directly, so no print dialog opens to
  // wait for an answer.
  window->printTo(printer);
  QVERIFY(fileBytes(dir + "/results.pdf").startsWith("%PDF"));
  // The header alone would satisfy the check above, so a minimum size makes sure that the pages
  // have content.
  QVERIFY(QFileInfo(dir + "/results.pdf").size() > 2000);
}

void DesktopRunViewsTest::theDetailShowsTheQualityFiguresAndAChartOfTheCounts() {
  DesktopApp desktop;
  ResultWindow* window = analyzed(desktop, demoRunFirstFile());
  QVERIFY(window != nullptr);
  clickRow(window->tableView(TableId::patientsNo), 3);
  window->controller().doubleClickAction(TableId::somaticDNAResult, 0);
  ResultPopover& detail = window->popover();
  QTRY_VERIFY(detail.isVisible());
  const SummaryForEachPatient& patient = patientAt(*window, 3);
  const MutDomain& domain = *patient.somaticDNAResultMutAr[0]->mutDomain;
  const QAbstractItemModel& entries = *detail.popoverTableView().model();
  QCOMPARE(entries.headerData(2, Qt::Horizontal).toString(), QString("Failed the quality rule"));
  // Rows are compared by position, so the detail must list the entries in the order in which the
  // domain holds them.
  for (int row = 0; row < entries.rowCount(); ++row)
    QCOMPARE(entries.index(row, 2).data().toString(),
             toQString(qualityFailedText(patient, *domain.mutationMutAr[static_cast<std::size_t>(row)])));
  QCOMPARE(detail.popoverFiguresTextField().text(), toQString(detailFiguresText(patient, domain)));
  // The depth is the sum of normal and mutant reads: 90 normal and 10 mutant reads would have to
  // appear as 100 reads.
  QVERIFY(detail.popoverFiguresTextField().text().contains(
      "Depth of " + toQString(domain.name) + ": " +
      QString::number(domain.totalNumberOfNormalReads + domain.totalNumberOfMutantReads) + " reads"));

  // A bar per entry, the longest for the largest count.
  const CountChart& chart = detail.countChart();
  QCOMPARE(chart.bars().size(), domain.mutationMutAr.size());
  QVERIFY(chart.isVisible() && chart.height() >= chart.sizeHint().height());
  // grab() is not a const member function, while the chart is held by const reference, hence the
  // cast. Rendering it to an image shows what is really painted, not just what bars() reports.
  const QImage drawn = const_cast<CountChart&>(chart).grab().toImage();
  // Only pixels of exactly the bar colour are counted, so text and blended edges add nothing. More
  // than 100 of them means that bars were drawn and not merely computed.
  int barPixels = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) barPixels += drawn.pixelColor(x, y) == QColor(0x3a, 0x6e, 0xc4) ? 1 : 0;
  QVERIFY(barPixels > 100);
  detail.close();
}

void DesktopRunViewsTest::nothingOverlapsInASmallWindowAndTablesKeepTheirHeight() {
  DesktopApp desktop;
  ResultWindow* window = analyzed(desktop, demoRunFirstFile());
  QVERIFY(window != nullptr);
  // The small size is asked for before the rows are visited, so every patient's notices have to
  // fit into it.
  window->resize(700, 500);
  QVERIFY(QTest::qWaitForWindowExposed(window));
  QTableView& patients = window->tableView(TableId::patientsNo);
  const DocumentWidgets& w = window->widgets();
  const std::pair<QTableView*, QLabel*> groups[] = {{w.germlineDNAResultTableView, w.germlineDNAResultTextField},
                                                    {w.somaticDNAResultTableView, w.somaticDNAResultTextField},
                                                    {w.germlineRNAResultTableView, w.germlineRNAResultTextField},
                                                    {w.somaticRNAResultTableView, w.somaticRNAResultTextField}};
  // Four heights are stored per patient, in the order of groups. The entry i therefore belongs to
  // table i % 4: entry 9 is the second table of the third patient and is compared with entry 1,
  // the same table for the first patient.
  std::vector<int> heights;
  for (int row = 0; row < patients.model()->rowCount(); ++row) {
    clickRow(patients, row);
    // Showing or hiding a notice may only post a request for a new layout. The events are run so
    // that the positions measured next are the final ones.
    QCoreApplication::processEvents();
    for (const auto& [table, notice] : groups) {
      const QRect tableArea(table->mapTo(window, QPoint(0, 0)), table->size());
      const QRect noticeArea(notice->mapTo(window, QPoint(0, 0)), notice->size());
      QVERIFY2(!notice->isVisible() || !tableArea.intersects(noticeArea), qPrintable(notice->objectName()));
      QVERIFY2(window->rect().contains(tableArea), qPrintable(table->objectName()));
      heights.push_back(table->height());
    }
    QCOMPARE(overlappingControls(*window), QString());
  }
  // Whichever notices show, the tables keep their heights.
  for (std::size_t i = 4; i < heights.size(); ++i) QCOMPARE(heights[i], heights[i % 4]);

  // A dialog is wide enough for its whole title.
  int width = 0;
  int titleWidth = 0;
  // The command opens a modal box and returns only when that is closed, so the timer has to be
  // started before it is triggered. Its function then runs inside the box's own event loop,
  // measures the box and presses OK. If no message box is found, both widths stay 0 and the check
  // fails.
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    width = box->width();
    titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box->windowTitle());
    box->button(QMessageBox::Ok)->click();
  });
  window->action(MenuCommand::showThresholds).trigger();
  // The box needs more than 60 pixels beyond the title: a title 200 wide calls for a box of at
  // least 261. The test for a positive title width rejects a run in which nothing was measured.
  QVERIFY2(titleWidth > 0 && width > titleWidth + 60,
           qPrintable(QString("%1 for a title of %2").arg(width).arg(titleWidth)));
}

void DesktopRunViewsTest::nothingOverlapsAtTwiceTheTextSize() {
  const QFont original = QApplication::font();
  QFont twice = original;
  twice.setPointSizeF(original.pointSizeF() * 2);
  // The font is set before the application builds its windows, so their layouts are worked out
  // with it from the start. A size of 9 points becomes 18.
  QApplication::setFont(twice);
  DesktopApp desktop;
  ResultWindow* window = analyzed(desktop, demoRunFirstFile());
  QVERIFY(window != nullptr);
  QVERIFY(QTest::qWaitForWindowExposed(window));
  for (int row = 0; row < window->tableView(TableId::patientsNo).model()->rowCount(); ++row) {
    clickRow(window->tableView(TableId::patientsNo), row);
    QCoreApplication::processEvents();
    QCOMPARE(overlappingControls(*window), QString());
  }
  // The font belongs to the whole process, so it is put back for whatever runs after this test.
  QApplication::setFont(original);
}

}  // namespace tavlo::desktop::test

TAVLO_DESKTOP_TEST_MAIN(tavlo::desktop::test::DesktopRunViewsTest)
#include "DesktopRunViewsTest.moc"
