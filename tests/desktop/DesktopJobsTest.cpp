/*
 * Drives the result window with mouse clicks and key presses, and compares what it shows with its
 * controller, with the stored records and with the output of tavlo-cli. A typical test opens one
 * read file, clicks an analyze button and calls waitForJob before it reads the tables, because the
 * job runs while the event loop goes on. Tests that act in the middle of a job install a
 * PatientGate before the click, so that the first patient is surely still under way. Tests that
 * look for leftover files or need a failing patient work in a run directory of their own.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "DesktopTestSupport.h"
#include "ErrorLogWindow.h"
#include "QtText.h"
#include "ResultTableModel.h"
#include "calling/PreferenceTable.h"
#include "document/TavloDocument.h"
#include "scan/MainRoutine.h"

namespace tavlo::desktop::test {
namespace {

constexpr TableId kResultTables[] = {TableId::germlineDNAResult, TableId::somaticDNAResult, TableId::germlineRNAResult,
                                     TableId::somaticRNAResult};
constexpr NoticeId kNotices[] = {NoticeId::germlineDNAResult, NoticeId::somaticDNAResult, NoticeId::germlineRNAResult,
                                 NoticeId::somaticRNAResult};

// The last case leaves the switch and meets the final return, so the function returns on every
// path. With no default, the compiler can still warn when a new NoticeId is not handled here.
QLabel& noticeLabel(const ResultWindow& window, NoticeId notice) {
  const DocumentWidgets& w = window.widgets();
  switch (notice) {
    case NoticeId::germlineDNAResult: return *w.germlineDNAResultTextField;
    case NoticeId::somaticDNAResult: return *w.somaticDNAResultTextField;
    case NoticeId::germlineRNAResult: return *w.germlineRNAResultTextField;
    case NoticeId::somaticRNAResult: break;
  }
  return *w.somaticRNAResultTextField;
}

// Holds the first patient task of a directory job at its start until released (or for at most
// `cap`), and counts the patient tasks that began.
class PatientGate {
 public:
  // The cap ends the wait even if a failed check leaves the test before release() is called, so a
  // failing test does not hold the job for good.
  explicit PatientGate(std::chrono::milliseconds cap) : m_cap(cap) {}
  void install(TavloDocument& document) {
    // The first hook stays empty; the second is called as a patient's task starts. It captures
    // this object by address, so the gate has to live as long as tasks can still call it.
    document.setJobHooks({{}, [this](std::int64_t) {
      // fetch_add gives the count before the addition: 0 for the first patient, which goes on to
      // wait, and 1 or more for later ones, which are counted and let through.
      if (m_began.fetch_add(1) > 0) return;
      std::unique_lock lock(m_mutex);
      // The condition is checked before waiting, so a release that came earlier is not missed, and
      // a spurious wake-up does not open the gate.
      m_wake.wait_for(lock, m_cap, [this] { return m_released; });
    }});
  }
  void release() {
    {
      // The flag is set under the mutex so that it cannot change between the waiting task's check
      // and its going to sleep, which would lose the wake-up.
      std::lock_guard lock(m_mutex);
      m_released = true;
    }
    m_wake.notify_all();
  }
  int began() const { return m_began.load(); }

 private:
  std::chrono::milliseconds m_cap;
  std::atomic<int> m_began{0};
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_released = false;
};

// QFile::copy does not overwrite, so `to` must not exist yet. A failed QVERIFY2 returns from this
// helper alone: the test is marked as failed but its next line still runs.
void copyFile(const QString& from, const QString& to) { QVERIFY2(QFile::copy(from, to), qPrintable(to)); }

// Working copies are recognised by the underscore their names begin with.
QStringList workingFilesIn(const QString& dir) { return QDir(dir).entryList({"_*"}, QDir::Files | QDir::Hidden); }

// Pixels of `image` within `area` close to `colour` (text is antialiased at its edges).
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour) {
  int count = 0;
  // The bounds are inclusive because QRect's bottom() and right() are the last row and column
  // inside it. Each channel may differ by up to 39: for pure red (255, 0, 0), the pixel (220, 30,
  // 30) counts and (255, 60, 60) does not.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (qAbs(pixel.red() - colour.red()) < 40 && qAbs(pixel.green() - colour.green()) < 40 &&
          qAbs(pixel.blue() - colour.blue()) < 40)
        ++count;
    }
  return count;
}

}  // namespace

// Qt Test runs the private slots as tests, in the order they are declared and after initTestCase.
// analyzedDemoRun stands in a plain private section so that it is not taken for a test.
class DesktopJobsTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void analyzeAllShowsWhatTheControllerSays();
  void analyzeShowsTheOpenedPatientAlone();
  void copyAndSummaryGiveTheBytesOfTavloCli();
  void statusColoursStayOnASelectedRowUnderADarkPalette();
  void escapeCancelsAfterThePatientUnderWay();
  void aFailingPatientGrowsTheErrorLogAndBringsItToTheFront();
  void closingDuringAJobLeavesNoWorkingCopy();

 private:
  ResultWindow* analyzedDemoRun(DesktopApp& desktop);
};

void DesktopJobsTest::initTestCase() {
  quietOffscreenNotes();
  // Somatic DNA rows then carry their false-positive rate; tavlo-cli reads the same store.
  platform::PreferencesStore::standardUserDefaults().setValue(preference::kCalculateFalsePositiveRate.key, true);
}

// Returns null when the file does not open or the job does not finish in time, so callers check
// the result first. QVERIFY cannot be used here, since it returns without a value.
ResultWindow* DesktopJobsTest::analyzedDemoRun(DesktopApp& desktop) {
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  if (window == nullptr) return nullptr;
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  return waitForJob(*window) ? window : nullptr;
}

void DesktopJobsTest::analyzeAllShowsWhatTheControllerSays() {
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(window != nullptr);
  // isVisible() is false for a child of a hidden window, so the checks of the busy indicator need
  // the window shown.
  window->show();
  const DocumentWidgets& widgets = window->widgets();
  QTest::mouseClick(widgets.analyzeAllButton, Qt::LeftButton);
  // Checked straight after the click, before events are processed again: the buttons have to be
  // disabled by the click itself, or a second click could start another job.
  QVERIFY(!widgets.analyzeButton->isEnabled() && !widgets.analyzeAllButton->isEnabled());
  QVERIFY(widgets.busyIndicator->isVisible());
  QVERIFY(waitForJob(*window));
  QVERIFY(widgets.analyzeButton->isEnabled() && widgets.analyzeAllButton->isEnabled());
  QVERIFY(!widgets.busyIndicator->isVisible());

  QTableView& patients = window->tableView(TableId::patientsNo);
  QStringList shown;
  for (int row = 0; row < patients.model()->rowCount(); ++row)
    shown << patients.model()->index(row, 0).data().toString();
  QCOMPARE(shown, QStringList({"1", "2", "4", "7", "10"}));
  // The last patient finished is selected.
  QCOMPARE(patients.selectionModel()->selectedRows().size(), 1);
  // Row 4 is patient 10, the last of the five.
  QCOMPARE(patients.selectionModel()->selectedRows().front().row(), 4);

  WindowController& controller = window->controller();
  int colouredCells = 0;
  int noticesShown = 0;
  // Each click goes through the view to the controller, and the fields, notices and tables are
  // then compared for that patient. Checking a single row would miss widgets that are not
  // refreshed when the selection changes.
  for (int row = 0; row < 5; ++row) {
    clickRow(patients, row);
    QCOMPARE(controller.selectedRow(), row);
    QCOMPARE(widgets.file1TextField->text(), toQString(controller.fieldText(WindowField::file1)));
    QCOMPARE(widgets.totalNumberOfReadsTextField->text(),
             toQString(controller.fieldText(WindowField::totalNumberOfReads)));
    // The comparison above would pass if window and controller were wrong together, so the file
    // name is also checked against the stored record. This relies on the table rows and the
    // records being in the same order.
    QCOMPARE(widgets.file1TextField->text(),
             toQString(controller.tavloDocument().results().summaryForEachPatientMutAr[static_cast<std::size_t>(row)]->file1));
    for (NoticeId notice : kNotices) {
      // isVisibleTo() looks at the label's own state relative to the window, not at whether the
      // window is on the screen.
      QCOMPARE(noticeLabel(*window, notice).isVisibleTo(window), controller.noticeVisible(notice));
      noticesShown += controller.noticeVisible(notice) ? 1 : 0;
    }
    for (TableId table : kResultTables) {
      const QAbstractItemModel& model = *window->tableView(table).model();
      // The controller knows columns by identifier and the model by position; this property of the
      // view links the two.
      const QStringList identifiers = window->tableView(table).property("columnIdentifiers").toStringList();
      QCOMPARE(static_cast<std::size_t>(model.rowCount()), controller.numberOfRowsInTableView(table));
      for (int cellRow = 0; cellRow < model.rowCount(); ++cellRow) {
        for (int column = 0; column < identifiers.size(); ++column) {
          const std::string identifier = identifiers[column].toStdString();
          const QModelIndex index = model.index(cellRow, column);
          QCOMPARE(index.data().toString(),
                   toQString(controller.objectValue(table, identifier, static_cast<std::size_t>(cellRow))));
          const auto colour = controller.textColourForCell(table, identifier, static_cast<std::size_t>(cellRow));
          // A cell for which the controller has no colour must give no foreground at all, so that
          // the view's own text colour applies.
          QCOMPARE(index.data(Qt::ForegroundRole).isValid(), colour.has_value());
          if (!colour) continue;
          QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), qColorOf(*colour));
          // Black is left out of the count, so it tells how many cells had a colour that stands
          // out.
          colouredCells += *colour == TextColour::black ? 0 : 1;
        }
      }
    }
  }
  // The demonstration run has findings of every kind: the checks above saw colours and notices.
  QVERIFY(colouredCells > 10);
  QVERIFY(noticesShown >= 4);
}

void DesktopJobsTest::analyzeShowsTheOpenedPatientAlone() {
  // Bravo's pair is there so that analysing just the opened patient can be told from analysing the
  // whole directory.
  const QString run = freshDirectory("single-run");
  for (const char* name : {"Bravo_S2_L001_R1_001.fastq.gz", "Bravo_S2_L001_R2_001.fastq.gz",
                           "Echo_S4_L001_R1_001.fastq.gz", "Echo_S4_L001_R2_001.fastq.gz"})
    copyFile(demoRunDirectory() + "/" + name, run + "/" + name);
  DesktopApp desktop;
  // Read 2 is opened on purpose: the window has to find its partner and still show read 1 as the
  // first file.
  ResultWindow* window = desktop.app->openFile(run + "/Echo_S4_L001_R2_001.fastq.gz");
  QVERIFY(window != nullptr);
  QCOMPARE(window->widgets().file1TextField->text(), QString("Echo_S4_L001_R1_001.fastq.gz"));
  QCOMPARE(window->widgets().file2TextField->text(), QString("Echo_S4_L001_R2_001.fastq.gz"));
  QTest::mouseClick(window->widgets().analyzeButton, Qt::LeftButton);
  QVERIFY(!window->widgets().analyzeButton->isEnabled());
  QVERIFY(waitForJob(*window));
  QTableView& patients = window->tableView(TableId::patientsNo);
  QCOMPARE(patients.model()->rowCount(), 1);
  QCOMPARE(patients.model()->index(0, 0).data().toString(), QString("4"));
  QVERIFY(patients.selectionModel()->isRowSelected(0, {}));
  QVERIFY(window->tableView(TableId::somaticRNAResult).model()->rowCount() > 0);
  QVERIFY(window->widgets().analyzeButton->isEnabled());
  QVERIFY(workingFilesIn(run).isEmpty());
}

void DesktopJobsTest::copyAndSummaryGiveTheBytesOfTavloCli() {
  DesktopApp desktop;
  ResultWindow* window = analyzedDemoRun(desktop);
  QVERIFY(window != nullptr);
  window->show();
  window->activateWindow();
  // Key shortcuts are delivered to the active window, so the test waits for activation before it
  // sends any keys.
  QVERIFY(QTest::qWaitForWindowActive(window));
  const QByteArray report = runCli({"analyze", "--all", "--report", "-", demoRunDirectory()});
  // Makes sure that the command line gave a real report; otherwise two empty texts could be
  // compared below.
  QVERIFY(report.startsWith("Delta_S1_L001_R1_001.fastq.gz\n"));

  // Something else on the clipboard first, in other formats: the command replaces it all.
  auto* earlier = new QMimeData;
  earlier->setHtml("<b>earlier</b>");
  earlier->setText("earlier");
  // The clipboard takes ownership of the data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(earlier);
  QTableView& patients = window->tableView(TableId::patientsNo);
  patients.setFocus();
  QTest::keyClick(&patients, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(patients.selectionModel()->selectedRows().size(), 5);
  QTest::keyClick(&patients, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboardFormats(), QStringList({"text/plain"}));
  QCOMPARE(clipboardBytes(), report);

  // A field given the focus leaves the copy shortcut to the window.
  QApplication::clipboard()->setText("earlier");
  // A line edit normally handles Ctrl+C itself, for its own selected text. Here the key has to
  // reach the window's command.
  window->widgets().file1TextField->setFocus();
  QCOMPARE(QApplication::focusWidget(), window->widgets().file1TextField);
  QTest::keyClick(window->widgets().file1TextField, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboardBytes(), report);

  window->action(MenuCommand::makeSummaryTable).trigger();
  QCOMPARE(clipboardFormats(), QStringList({"text/plain"}));
  QCOMPARE(clipboardBytes(), runCli({"analyze", "--all", "--summary", "-", demoRunDirectory()}));
}

void DesktopJobsTest::statusColoursStayOnASelectedRowUnderADarkPalette() {
  const QPalette original = QApplication::palette();
  QPalette dark = original;
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    dark.setColor(role, QColor(0x30, 0x30, 0x30));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(role, QColor(0xee, 0xee, 0xee));
  // The palette belongs to the whole application, so it is set before the windows are built and
  // put back at the end for the tests that follow.
  QApplication::setPalette(dark);
  DesktopApp desktop;
  ResultWindow* window = analyzedDemoRun(desktop);
  QVERIFY(window != nullptr);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));

  // Patient 7 has positive and negative somatic DNA rows.
  clickRow(window->tableView(TableId::patientsNo), 3);
  const WindowController& controller = window->controller();
  QTableView& somatic = window->tableView(TableId::somaticDNAResult);
  int positive = -1;
  int negative = -1;
  for (int row = 0; row < somatic.model()->rowCount(); ++row) {
    const std::string diagnosis = controller.objectValue(TableId::somaticDNAResult, "1", static_cast<std::size_t>(row));
    // The first row of each kind is kept; the negative index marks a kind not found yet.
    if (diagnosis == "Positive" && positive < 0) positive = row;
    if (diagnosis == "Negative" && negative < 0) negative = row;
  }
  QVERIFY(positive >= 0 && negative >= 0);
  // The click selects the positive row and leaves the negative one unselected, so the colours are
  // seen with and without the selection's highlight.
  clickRow(somatic, positive);
  QVERIFY(somatic.selectionModel()->isRowSelected(positive, {}));

  const QImage image = somatic.viewport()->grab().toImage();
  const qreal scale = image.devicePixelRatio();
  // visualRect() is in the viewport's coordinates, while the grabbed image is in device pixels. At
  // a ratio of 2, a cell at (100, 20) of 80 by 24 becomes (200, 40) of 160 by 48. Taking one pixel
  // off each side, to (201, 41) and 158 by 46, keeps the cell's border out.
  const auto area = [&](int row) {
    const QRect cell = somatic.visualRect(somatic.model()->index(row, 1));
    return QRect(cell.topLeft() * scale, cell.size() * scale).adjusted(1, 1, -1, -1);
  };
  const QRect selectedCell = area(positive);
  QVERIFY2(pixelsNear(image, selectedCell, QColor(0xff, 0x00, 0x00)) > 10, "red text on the selected row");
  QVERIFY2(pixelsNear(image, area(negative), QColor(0x00, 0x00, 0xff)) > 10, "blue text on another row");
  // The ground under the colours stays light under the dark palette.
  QVERIFY(image.pixelColor(selectedCell.topLeft()).lightness() > 180);
  QVERIFY(image.pixelColor(area(negative).topLeft()).lightness() > 180);
  QApplication::setPalette(original);
}

void DesktopJobsTest::escapeCancelsAfterThePatientUnderWay() {
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(window != nullptr);
  window->show();
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  PatientGate gate(std::chrono::seconds(30));
  // Installed before the click, so that the first patient cannot slip past the gate.
  gate.install(window->document());
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  // Keeps the event loop running until the first patient has begun. Pressed earlier, Escape would
  // not test a cancel with a patient under way.
  QTRY_COMPARE(gate.began(), 1);
  QVERIFY(window->action(MenuCommand::cancel).isEnabled());
  // Escape is sent while the patient is held, and the gate opens afterwards, so the first patient
  // cannot finish before the cancel has been asked for.
  QTest::keyClick(window, Qt::Key_Escape);
  gate.release();
  QVERIFY(waitForJob(*window));
  // The patient under way is finished and kept, and the next check shows that no second one was
  // started.
  QCOMPARE(window->tableView(TableId::patientsNo).model()->rowCount(), 1);
  QCOMPARE(gate.began(), 1);
  QVERIFY(window->widgets().analyzeAllButton->isEnabled());
  QVERIFY(!window->action(MenuCommand::cancel).isEnabled());
}

void DesktopJobsTest::aFailingPatientGrowsTheErrorLogAndBringsItToTheFront() {
  const QString run = runWithAFailingPatient("failing-run");
  QVERIFY(!run.isEmpty());
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(run + "/Echo_S4_L001_R1_001.fastq.gz");
  QVERIFY(window != nullptr);
  window->show();
  ErrorLogWindow& log = window->errorLogWindow();
  QVERIFY(!log.isVisible());

  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  QVERIFY(waitForJob(*window));
  const QString firstRun = log.text();
  QVERIFY2(firstRun.contains("Error occurred for files " + run + "/P9_S9_L001_R1_001.fastq and " + run +
                             "/P9_S9_L001_R2_001.fastq\n"),
           qPrintable(firstRun));
  QVERIFY(log.isVisible());
  // Window activation arrives through the event loop, so it is polled rather than checked once.
  QTRY_COMPARE(QApplication::activeWindow(), &log);
  // The failing patient adds no row, and Echo's result is still shown.
  QCOMPARE(window->tableView(TableId::patientsNo).model()->rowCount(), 1);

  // The log is still in front after the first run. The result window is activated again so that
  // the last check shows the log being raised a second time.
  window->activateWindow();
  QTRY_COMPARE(QApplication::activeWindow(), window);
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  QVERIFY(waitForJob(*window));
  const QString bothRuns = log.text();
  // The second run's messages follow the first run's text, which has to stay as it was.
  QVERIFY(bothRuns.startsWith(firstRun));
  QCOMPARE(bothRuns.count("Error occurred for files "), 2);
  QTRY_COMPARE(QApplication::activeWindow(), &log);
}

void DesktopJobsTest::closingDuringAJobLeavesNoWorkingCopy() {
  const QString run = freshDirectory("closed-run");
  for (const char* name : {"Charlie_S10_L001_R1_001.fastq", "Charlie_S10_L001_R2_001.fastq",
                           "Alpha_S7_L001_R1_001.fastq.gz", "Alpha_S7_L001_R2_001.fastq.gz"})
    copyFile(demoRunDirectory() + "/" + name, run + "/" + name);
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(run + "/Charlie_S10_L001_R1_001.fastq");
  QVERIFY(window != nullptr);
  window->show();
  // The first patient is held at its start until the window has gone: closing must not wait
  // for the job.
  PatientGate gate(std::chrono::seconds(60));
  gate.install(window->document());
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  QTRY_COMPARE(gate.began(), 1);
  // The spy and the answerer are set up before close(): the one to catch the window's destruction,
  // the other to press "Stop and Close" when the question appears.
  QSignalSpy gone(window, &QObject::destroyed);
  QuestionAnswerer stop("Stop and Close");
  window->close();
  // The result is kept and checked after the release, so that a window that stayed open does not
  // leave the job held until the cap.
  const bool closedAtOnce = gone.wait(20000);
  gate.release();
  QVERIFY(closedAtOnce);
  QCOMPARE(stop.texts, QStringList({toQString(kCloseDuringJobQuestion)}));
  QVERIFY(desktop.app->windows().isEmpty());
  // The job outlives its window and removes its working copies when it stops, so their removal is
  // waited for.
  QTRY_VERIFY_WITH_TIMEOUT(workingFilesIn(run).isEmpty(), 60000);
  QCOMPARE(QDir(run).entryList(QDir::Files).size(), 4);
}

}  // namespace tavlo::desktop::test

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated
// .moc file has to be included after it; without that its meta-object code is missing and the
// program does not link.
TAVLO_DESKTOP_TEST_MAIN(tavlo::desktop::test::DesktopJobsTest)
#include "DesktopJobsTest.moc"
