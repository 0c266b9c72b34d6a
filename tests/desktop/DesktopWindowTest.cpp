/*
 * Drives the desktop program as a user would, with clicks, keys, drops and menu commands, and
 * compares what windows, files and the preferences store then hold. Each test that needs the
 * program builds its own DesktopApp and usually opens a file of the demonstration run;
 * analyzedDemoRun() also takes the window through a complete job. Preferences can outlast a
 * DesktopApp, so tests set the values they depend on or put changed ones back. Alert catchers have
 * to exist before the action that raises the alert.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "DesktopTestSupport.h"
#include "PreferencesWindow.h"
#include "QtText.h"
#include "ResultPopover.h"
#include "StartWindow.h"
#include "calling/PreferenceTable.h"
#include "document/TavloDocument.h"
#include "platform/NumberFormat.h"
#include "scan/MainRoutine.h"

namespace tavlo::desktop::test {
namespace {

// The order fixes the meaning of each digit in the state strings of
// menuItemsFollowTheWindowState(), so a command added or moved here changes all of those strings.
constexpr MenuCommand kCommands[] = {MenuCommand::copy,        MenuCommand::showErrorLog, MenuCommand::showThresholds,
                                     MenuCommand::preferences, MenuCommand::saveResults,  MenuCommand::makeSummaryTable,
                                     MenuCommand::analyze,     MenuCommand::analyzeAll,   MenuCommand::cancel};

// The enabled state of every command's menu item, in the order of kCommands, as "1" and "0".
QString enabledStates(ResultWindow& window) {
  // A new window gives 011110110: copy, summary and cancel are off, the other six on.
  QString states;
  for (MenuCommand command : kCommands) states += window.action(command).isEnabled() ? '1' : '0';
  return states;
}

// Double-clicks a table cell as a user does: the first click selects the row.
void doubleClickCell(QTableView& view, const QPoint& point) {
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, point);
}

// The point is in viewport coordinates, as QTest::mouseClick() on the viewport expects.
QPoint cellCentre(QTableView& view, int row, int column) {
  return view.visualRect(view.model()->index(row, column)).center();
}

// Confirms the save panel that `window` shows with `chosen`.
void saveThroughPanel(ResultWindow& window, const QString& chosen) {
  // The panel is window modal and trigger() returns while it is still open, which is why it can be
  // looked up and confirmed from here without a timer.
  window.action(MenuCommand::saveResults).trigger();
  auto* panel = window.findChild<QFileDialog*>();
  QVERIFY(panel != nullptr);
  QCOMPARE(panel->windowModality(), Qt::WindowModal);
  QCOMPARE(panel->acceptMode(), QFileDialog::AcceptSave);
  panel->selectFile(chosen);
  // QFileDialog makes accept() protected, while QDialog has it public; the cast gets past that,
  // and the virtual call still runs the file dialog's own version.
  static_cast<QDialog*>(panel)->accept();  // as the panel's Save button does
}

}  // namespace

class DesktopWindowTest final : public QObject {
  Q_OBJECT

 private slots:
  // QTest runs initTestCase() before the tests, then the other slots in the order declared. A slot
  // ending in _data is no test itself but supplies rows to the test of the same name.
  void initTestCase();
  void menuItemsFollowTheWindowState();
  void menuTitlesAreTheCoreTitlesWithMnemonics();
  void theThresholdsCommandShowsBothThresholds();
  void popoverListsTheDomainAndClosesOnAnOutsideClick();
  void savedResultsReopenForViewingOnly();
  void aFailedSaveShowsAnAlert();
  void fileThatCannotBeOpenedShowsAnAlertAndNoWindow_data();
  void fileThatCannotBeOpenedShowsAnAlertAndNoWindow();
  void eachPreferenceIsWrittenWithItsKind();
  void theLargerLayoutIsForTheNextWindow();
  void theStartWindowStandsInWhileNoDocumentIsOpen();

 private:
  ResultWindow* analyzedDemoRun(DesktopApp& desktop);
};

void DesktopWindowTest::initTestCase() {
  quietOffscreenNotes();
  // Set before a job runs, because the popover test needs a somatic row whose comment holds a
  // rate.
  platform::PreferencesStore::standardUserDefaults().setValue(preference::kCalculateFalsePositiveRate.key, true);
}

// Opens the first demonstration file and analyzes all patients. Null means that the file did not
// open or the job did not finish in time, so callers check before using the window.
ResultWindow* DesktopWindowTest::analyzedDemoRun(DesktopApp& desktop) {
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  if (window == nullptr) return nullptr;
  window->show();
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  return waitForJob(*window) ? window : nullptr;
}

void DesktopWindowTest::menuItemsFollowTheWindowState() {
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(window != nullptr);
  //                                 copy log thresholds prefs save summary analyze all cancel
  QCOMPARE(enabledStates(*window), QString("0") + "1" + "1" + "1" + "1" + "0" + "1" + "1" + "0");  // new

  // Shared with the job through the hook: `began` counts the hook's calls, and `held` keeps the
  // first of them from returning. This pins the job in its busy state long enough to read the
  // menu.
  std::atomic<bool> held{true};
  std::atomic<int> began{0};
  window->document().setJobHooks({{}, [&](std::int64_t) {
    // fetch_add() returns the count before the addition, so the first call sees 0 and goes on to
    // wait, while later calls see 1 or more and return at once.
    if (began.fetch_add(1) > 0) return;
    while (held.load()) std::this_thread::yield();
  }});
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  // Retries with the event loop running until the job has reached the hook; reading the states
  // straight after the click could come too early.
  QTRY_COMPARE(began.load(), 1);
  QCOMPARE(enabledStates(*window), QString("0") + "1" + "1" + "1" + "0" + "0" + "0" + "0" + "1");  // busy
  // The job cannot end while its hook is waiting, so the release has to come before waitForJob().
  held = false;
  QVERIFY(waitForJob(*window));
  QCOMPARE(enabledStates(*window), QString("1") + "1" + "1" + "1" + "1" + "1" + "1" + "1" + "0");  // after a job

  const QString saved = freshDirectory("menus") + "/run.tavlo";
  std::string message;
  // Saved through the document, without the panel, since only the menu of the reopened file
  // matters here.
  QVERIFY2(window->document().saveTAVLOFile(toPath(saved), message), message.c_str());
  ResultWindow* opened = desktop.app->openFile(saved);
  QVERIFY(opened != nullptr);
  QCOMPARE(enabledStates(*opened), QString("1") + "1" + "1" + "1" + "0" + "1" + "0" + "0" + "0");  // result document
}

void DesktopWindowTest::menuTitlesAreTheCoreTitlesWithMnemonics() {
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(window != nullptr);
  for (MenuCommand command : kCommands) {
    const QString title = window->action(command).text();
    QVERIFY2(title.contains('&'), qPrintable(title));
    // Stripping the mnemonic must give back exactly the core's title, so the desktop may add an
    // ampersand but not change the wording.
    QCOMPARE(withoutMnemonic(title), toQString(menuTitle(command)));
  }
  // A single ampersand marks the mnemonic and disappears; a doubled one stands for a real
  // ampersand, so "Save && Quit" becomes "Save & Quit". Text with neither stays as it is.
  const std::pair<QString, QString> cases[] = {{"&Copy", "Copy"}, {"Save && Quit", "Save & Quit"}, {"Plain", "Plain"}};
  for (const auto& [title, plain] : cases) QCOMPARE(withoutMnemonic(title), plain);
}

void DesktopWindowTest::theThresholdsCommandShowsBothThresholds() {
  DesktopApp desktop;
  // One threshold is stored as text and the other as an integer, to show that the alert reads both
  // kinds.
  desktop.app->preferences().setValue(preference::kND1Threshold.key, std::string("250"));
  desktop.app->preferences().setValue(preference::kND2Threshold.key, std::int64_t{7});
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(window != nullptr);
  // The alert's text is compared as soon as trigger() returns, so the catcher must already be
  // polling when the box opens.
  AlertCatcher alerts;
  window->action(MenuCommand::showThresholds).trigger();
  QCOMPARE(alerts.texts, QStringList({"ND1 threshold: 250\nND2 threshold: 7"}));
  // Replaces the unusual values so that later tests do not analyze with them.
  desktop.app->preferences().setValue(preference::kND1Threshold.key, std::string("500"));
  desktop.app->preferences().setValue(preference::kND2Threshold.key, std::string("10"));
}

void DesktopWindowTest::popoverListsTheDomainAndClosesOnAnOutsideClick() {
  DesktopApp desktop;
  ResultWindow* window = analyzedDemoRun(desktop);
  QVERIFY(window != nullptr);
  // Positions on the screen are compared below, so the window must really be showing first.
  QVERIFY(QTest::qWaitForWindowExposed(window));
  ResultPopover& popover = window->popover();
  QTableView& somatic = window->tableView(TableId::somaticDNAResult);

  // Patient 7: a somatic DNA row with a false-positive rate.
  clickRow(window->tableView(TableId::patientsNo), 3);
  // The patient table's row number is also the index into the document's summaries, so the row
  // clicked and the patient read here are the same one.
  const SummaryForEachPatient& patient = *window->document().results().summaryForEachPatientMutAr[3];
  int withRate = -1;
  // Finds the first somatic row with a comment. withRate serves as both result and stop flag; if
  // it is still -1 afterwards, no row had a rate and the test fails.
  for (std::size_t row = 0; row < patient.somaticDNAResultMutAr.size() && withRate < 0; ++row)
    if (!patient.somaticDNAResultMutAr[row]->comment.empty()) withRate = static_cast<int>(row);
  QVERIFY(withRate >= 0);
  const ReportSomaticDNA& row = *patient.somaticDNAResultMutAr[static_cast<std::size_t>(withRate)];

  doubleClickCell(somatic, cellCentre(somatic, withRate, 1));
  QTRY_VERIFY(popover.isVisible());
  const QAbstractItemModel& entries = *popover.popoverTableView().model();
  // The popover lists the domain's mutations one to one and in the same order, with the name in
  // column 0 and the formatted match count in column 1.
  QCOMPARE(static_cast<std::size_t>(entries.rowCount()), row.mutDomain->mutationMutAr.size());
  for (int entry = 0; entry < entries.rowCount(); ++entry) {
    const Mutation& mutation = *row.mutDomain->mutationMutAr[static_cast<std::size_t>(entry)];
    QCOMPARE(entries.index(entry, 0).data().toString(), toQString(mutation.name));
    QCOMPARE(entries.index(entry, 1).data().toString(), toQString(formatLong(mutation.match)));
  }
  QCOMPARE(popover.popoverCommentTextField().text(), toQString("False positive rate = " + row.comment));
  // Beside the row, not over it.
  const QRect cell(somatic.viewport()->mapToGlobal(somatic.visualRect(somatic.model()->index(withRate, 1)).topLeft()),
                   somatic.visualRect(somatic.model()->index(withRate, 1)).size());
  // Both rectangles are in screen coordinates. The popover must lie wholly to one side: for a cell
  // spanning 100 to 200 it has to start at 201 or later, or end at 99 or earlier.
  QVERIFY2(popover.geometry().left() > cell.right() || popover.geometry().right() < cell.left(),
           qPrintable(QString("popover %1,%2 %3x%4, cell %5..%6")
                          .arg(popover.geometry().left())
                          .arg(popover.geometry().top())
                          .arg(popover.width())
                          .arg(popover.height())
                          .arg(cell.left())
                          .arg(cell.right())));

  // Sent to the native window rather than to a widget, so the click takes the application's usual
  // route for input, where a click outside the popover can be noticed. The point is near the
  // window's top left corner.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
  QTRY_VERIFY(!popover.isVisible());

  // A germline row has no rate: the comment goes.
  QTableView& germline = window->tableView(TableId::germlineDNAResult);
  doubleClickCell(germline, cellCentre(germline, 0, 1));
  QTRY_VERIFY(popover.isVisible());
  // The same popover object showed a rate a moment ago, so this also checks that the old text does
  // not linger.
  QCOMPARE(popover.popoverCommentTextField().text(), QString());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
  QTRY_VERIFY(!popover.isVisible());

  // Below the last row nothing opens.
  const int lastRow = somatic.model()->rowCount() - 1;
  // Six pixels under the last row: if that row ends at 119, the click lands at 125.
  const int belowLast = somatic.visualRect(somatic.model()->index(lastRow, 1)).bottom() + 6;
  // The point must still be inside the viewport; otherwise the double-click would miss the table
  // and the check below would prove nothing.
  QVERIFY(belowLast < somatic.viewport()->height());
  doubleClickCell(somatic, QPoint(cellCentre(somatic, lastRow, 1).x(), belowLast));
  // Lets an opening that was merely queued take place, so that its absence means something.
  QCoreApplication::processEvents();
  QVERIFY(!popover.isVisible());
}

void DesktopWindowTest::savedResultsReopenForViewingOnly() {
  DesktopApp desktop;
  ResultWindow* window = analyzedDemoRun(desktop);
  QVERIFY(window != nullptr);
  QTest::keyClick(&window->tableView(TableId::patientsNo), Qt::Key_A, Qt::ControlModifier);
  // Taken with all patients selected, as the reference for the same copy from the reopened file at
  // the end.
  const std::string report = window->controller().copy();
  const QString dir = freshDirectory("saved");

  // The extension is added wherever it is missing.
  const QStringList chosen = {dir + "/results", dir + "/results.v2", dir + "/named.tavlo"};
  // A missing extension is appended, not swapped in: results.v2 becomes results.v2.tavlo, and a
  // name already ending in .tavlo is left alone.
  const QStringList written = {dir + "/results.tavlo", dir + "/results.v2.tavlo", dir + "/named.tavlo"};
  for (const QString& name : chosen) saveThroughPanel(*window, name);
  for (const QString& file : written) QVERIFY2(QFileInfo::exists(file), qPrintable(file));
  // The exact count shows that no file was also written under a name without the extension.
  QCOMPARE(QDir(dir).entryList(QDir::Files).size(), written.size());

  // A cancelled panel writes nothing.
  window->action(MenuCommand::saveResults).trigger();
  auto* panel = window->findChild<QFileDialog*>();
  QVERIFY(panel != nullptr);
  panel->selectFile(dir + "/cancelled.tavlo");
  panel->reject();
  QVERIFY(!QFileInfo::exists(dir + "/cancelled.tavlo"));

  ResultWindow* opened = desktop.app->openFile(written[0]);
  QVERIFY(opened != nullptr);
  QVERIFY(!opened->widgets().analyzeButton->isEnabled() && !opened->widgets().analyzeAllButton->isEnabled());
  QVERIFY(!opened->action(MenuCommand::saveResults).isEnabled());
  QCOMPARE(opened->tableView(TableId::patientsNo).model()->rowCount(), 5);
  QTest::keyClick(&opened->tableView(TableId::patientsNo), Qt::Key_A, Qt::ControlModifier);
  // Equal text means the saved file kept everything this report is built from.
  QCOMPARE(opened->controller().copy(), report);
}

void DesktopWindowTest::aFailedSaveShowsAnAlert() {
  DesktopApp desktop;
  ResultWindow* window = analyzedDemoRun(desktop);
  QVERIFY(window != nullptr);
  const QString dir = freshDirectory("unsaved");
  QFile plain(dir + "/plain.txt");
  QVERIFY(plain.open(QIODevice::WriteOnly));
  plain.write("a file, not a folder\n");
  plain.close();

  AlertCatcher alerts;
  // The target's parent is an ordinary file, so the save fails for any user; a folder without
  // write permission would not stop a privileged one.
  const QString target = dir + "/plain.txt/results.tavlo";
  saveThroughPanel(*window, target);
  // Retried because the alert may come up only after the panel's accept() has returned.
  QTRY_COMPARE(alerts.texts.size(), 1);
  QVERIFY2(alerts.texts[0].startsWith("The results could not be saved to " + target + ": "),
           qPrintable(alerts.texts[0]));
  // Hidden files are listed too, so a partly written temporary file left in the folder would show
  // up.
  QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"plain.txt"}));
}

void DesktopWindowTest::fileThatCannotBeOpenedShowsAnAlertAndNoWindow_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("content");
  // Holds only a fragment of the expected alert, since the test looks for it with contains(); the
  // full text may carry more, such as a path.
  QTest::addColumn<QString>("alert");
  // A well-formed read 1 file with no read 2 beside it, so the pairing fails and not the record.
  QTest::newRow("unpaired FASTQ") << "x_R1_001.fastq" << QByteArray("@r1\nACGT\n+\nIIII\n")
                                  << "Files are not paired or incompatible.";
  QTest::newRow("not a result document") << "garbage.tavlo" << QByteArray("not an archive")
                                         << "is not a readable result document";
}

void DesktopWindowTest::fileThatCannotBeOpenedShowsAnAlertAndNoWindow() {
  QFETCH(QString, name);
  QFETCH(QByteArray, content);
  QFETCH(QString, alert);
  const QString path = freshDirectory("unopened") + "/" + name;
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content);
  file.close();

  DesktopApp desktop;
  AlertCatcher alerts;
  // The call returns only after the alert has been answered, so the count can be compared at once.
  QVERIFY(desktop.app->openFile(path) == nullptr);
  QCOMPARE(alerts.texts.size(), 1);
  QVERIFY2(alerts.texts[0].contains(alert), qPrintable(alerts.texts[0]));
  QVERIFY(desktop.app->windows().isEmpty());
  // A file that failed to open must not be offered again among the recent ones.
  QVERIFY(!desktop.app->recentFiles().files().contains(path));
}

void DesktopWindowTest::eachPreferenceIsWrittenWithItsKind() {
  DesktopApp desktop;
  platform::PreferencesStore& store = desktop.app->preferences();
  PreferencesWindow& preferences = desktop.app->preferenceWindow();
  desktop.app->showPreferenceWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&preferences));

  // These four are switches and are expected in the store as bools; the three number fields
  // further down are expected as text.
  for (std::string_view key : {preference::kLeaveIntermediateFiles.key, preference::kCalculateFalsePositiveRate.key,
                               preference::kWindowSizeMidi.key, preference::kLeaveFileForFailedToBeAssignedReads.key}) {
    QCheckBox* box = preferences.checkBox(key);
    QVERIFY2(box != nullptr, key.data());
    // Toggling twice tests both directions and leaves the preference as it was: a box that starts
    // off must store true, then false.
    const bool before = box->isChecked();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(store.valueForKey(key), std::optional<platform::PreferenceValue>(!before));
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(store.valueForKey(key), std::optional<platform::PreferenceValue>(before));
  }
  for (std::string_view key :
       {preference::kND1Threshold.key, preference::kND2Threshold.key, preference::kCopyNumberOfInternalControl.key}) {
    QSpinBox* field = preferences.numberField(key);
    QVERIFY2(field != nullptr, key.data());
    field->setFocus();
    // Selecting the old number first makes the typed digits replace it instead of joining it.
    field->selectAll();
    QTest::keyClicks(field, "250");
    QTest::keyClick(field, Qt::Key_Return);
    // The expected value is the string "250", not an integer, although the field is a spin box.
    QCOMPARE(store.valueForKey(key), std::optional<platform::PreferenceValue>(std::string("250")));
  }
  // What the store holds shows when the window opens again.
  store.setValue(preference::kND1Threshold.key, std::string("725"));
  // Both values are written straight to the store, past the widgets, so only a fresh read on
  // showing the window again can make them appear.
  store.setValue(preference::kWindowSizeMidi.key, true);
  preferences.close();
  desktop.app->showPreferenceWindow();
  QCOMPARE(preferences.numberField(preference::kND1Threshold.key)->value(), 725);
  QVERIFY(preferences.checkBox(preference::kWindowSizeMidi.key)->isChecked());
  // Goes back to the normal layout, so windows opened by later tests do not come up in the larger
  // one.
  store.setValue(preference::kWindowSizeMidi.key, false);
}

void DesktopWindowTest::theLargerLayoutIsForTheNextWindow() {
  DesktopApp desktop;
  // Sets the starting point, so the single key press below is certain to switch the larger layout
  // on.
  desktop.app->preferences().setValue(preference::kWindowSizeMidi.key, false);
  ResultWindow* first = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(first != nullptr);
  desktop.app->showPreferenceWindow();
  QCheckBox* midi = desktop.app->preferenceWindow().checkBox(preference::kWindowSizeMidi.key);
  midi->setFocus();
  QTest::keyClick(midi, Qt::Key_Space);
  // Another patient's file: the same one would raise the first window.
  ResultWindow* second = desktop.app->openFile(demoRunDirectory() + "/Bravo_S2_L001_R1_001.fastq.gz");
  QVERIFY(second != nullptr);
  QCOMPARE(second->centralWidget()->objectName(), QString("TavloDocumentMidi"));
  // The first window was open when the preference changed and must keep the layout it was made
  // with.
  QCOMPARE(first->centralWidget()->objectName(), QString("TavloDocument"));
  desktop.app->preferences().setValue(preference::kWindowSizeMidi.key, false);
}

void DesktopWindowTest::theStartWindowStandsInWhileNoDocumentIsOpen() {
  DesktopApp desktop;
  // Emptied so that the single recent entry expected further down can only come from the drop.
  desktop.app->recentFiles().clear();
  desktop.app->start({});
  StartWindow& start = desktop.app->startWindow();
  QVERIFY(start.isVisible());
  QVERIFY(desktop.app->windows().isEmpty());

  // A file dropped on it opens, and the start window steps aside.
  auto* dropped = new QMimeData;
  dropped->setUrls({QUrl::fromLocalFile(demoRunFirstFile())});
  // A drop target first has to accept the drag as it enters, so this event goes ahead of the drop.
  // Both are sent synchronously, and their effects can be checked straight away.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, dropped, Qt::LeftButton, {});
  QApplication::sendEvent(&start, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, dropped, Qt::LeftButton, {});
  QApplication::sendEvent(&start, &drop);
  // The drag and drop events only point to the data and do not own it, so it is freed here once
  // both have been handled.
  delete dropped;
  QCOMPARE(desktop.app->windows().size(), 1);
  QVERIFY(!start.isVisible());

  // Closing the last document brings it back, with the file among the recent ones.
  desktop.app->windows().front()->close();
  QVERIFY(start.isVisible());
  QCOMPARE(start.recentFilesList().count(), 1);
  // The item's user data carries the full path, whatever its visible label says.
  QCOMPARE(start.recentFilesList().item(0)->data(Qt::UserRole).toString(), demoRunFirstFile());

  // Closing it with no document open quits.
  QTimer::singleShot(0, &start, &QWidget::close);
  // If closing the window does not quit, this ends the loop after a minute with code 1, so the
  // comparison fails instead of the test hanging.
  QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
  QCOMPARE(QCoreApplication::exec(), 0);
}

}  // namespace tavlo::desktop::test

// The macro sets up the private folders before the application object reads its environment. The
// moc output is included after it because a class with Q_OBJECT is defined in this source file
// rather than in a header.
TAVLO_DESKTOP_TEST_MAIN(tavlo::desktop::test::DesktopWindowTest)
#include "DesktopWindowTest.moc"
