/*
 * Analyzes the demonstration run under a locale with a decimal comma and compares the copied
 * report and the summary table, byte for byte, with what tavlo-cli prints. The set-up skips the
 * program when that locale is not in force, and turns the false-positive rate on before the
 * analysis.
 */
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <clocale>
#include <cstring>

#include "DesktopTestSupport.h"
#include "calling/PreferenceTable.h"

namespace tavlo::desktop::test {

// Run under LC_ALL=de_DE.UTF-8, where the C library writes "12,5": the exports stay as
// tavlo-cli writes them.
class DesktopLocaleTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void exportsKeepTheirDecimalPointUnderACommaLocale();
};

void DesktopLocaleTest::initTestCase() {
  quietOffscreenNotes();
  // A null locale only asks for the current setting. The monetary category shows whether the
  // environment's locale was taken over, since the numeric one has to stay "C".
  const char* monetary = std::setlocale(LC_MONETARY, nullptr);
  if (monetary == nullptr || std::strncmp(monetary, "de_DE", 5) != 0)
    QSKIP("the locale de_DE.UTF-8 is missing (localedef -i de_DE -f UTF-8 de_DE.UTF-8 makes it)");
  QCOMPARE(std::setlocale(LC_NUMERIC, nullptr), "C");
  platform::PreferencesStore::standardUserDefaults().setValue(preference::kCalculateFalsePositiveRate.key, true);
}

void DesktopLocaleTest::exportsKeepTheirDecimalPointUnderACommaLocale() {
  DesktopApp desktop;
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(window != nullptr);
  QTest::mouseClick(window->widgets().analyzeAllButton, Qt::LeftButton);
  QVERIFY(waitForJob(*window));
  QTest::keyClick(&window->tableView(TableId::patientsNo), Qt::Key_A, Qt::ControlModifier);
  window->action(MenuCommand::copy).trigger();
  const QByteArray report = clipboardBytes();
  QCOMPARE(report, runCli({"analyze", "--all", "--report", "-", demoRunDirectory()}));
  // Equal outputs could both carry a comma, so one known figure pins the point itself.
  QVERIFY(report.contains("18.2%"));
  window->action(MenuCommand::makeSummaryTable).trigger();
  QCOMPARE(clipboardBytes(), runCli({"analyze", "--all", "--summary", "-", demoRunDirectory()}));
}

}  // namespace tavlo::desktop::test

TAVLO_DESKTOP_TEST_MAIN(tavlo::desktop::test::DesktopLocaleTest)
#include "DesktopLocaleTest.moc"
