#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <memory>

#include "AppDelegate.h"
#include "QtMainThread.h"
#include "ResultWindow.h"
#include "TavloApplication.h"

namespace tavlo::desktop::test {

// Gives the test program a configuration folder and a runtime folder of its own, before the
// application object is made.
void prepareEnvironment();

// Drops the offscreen platform's notes on what it cannot do (size hints, raising a window,
// grabbing the keyboard); every other message goes on to the test log. Call from initTestCase(), after the test log is
// set up.
void quietOffscreenNotes();

// The demonstration run, written once per test program into a temporary folder.
QString demoRunDirectory();
// A fresh temporary folder for one test; removed with the program's folders at the end.
QString freshDirectory(const QString& tag);
// The bundled catalogue.
std::filesystem::path cataloguePath();
// Read 1 of the demonstration run's patient 1.
QString demoRunFirstFile();
// A fresh run folder of two patients: the demonstration run's Echo (sample 4), and sample 9,
// P9_S9_L001_R1_001.fastq and _R2_, whose read names disagree, so that it fails. Empty when the
// folder could not be written.
QString runWithAFailingPatient(const QString& tag);

// Runs tavlo-cli with `args`; its standard output, or a failed test when it does not exit 0.
QByteArray runCli(const QStringList& args);
// The clipboard's plain text as bytes, and the formats it offers.
QByteArray clipboardBytes();
QStringList clipboardFormats();

// Waits (the event loop running) until `window`'s job has finished; false after two minutes.
[[nodiscard]] bool waitForJob(ResultWindow& window);

// Answers every message box that shows while it lives with OK, and keeps their texts.
class AlertCatcher final : public QObject {
  Q_OBJECT

 public:
  AlertCatcher();
  ~AlertCatcher() override;
  QStringList texts;

 private:
  void poll();
  int m_timer;
  void timerEvent(QTimerEvent* event) override;
};

// Answers every question box that shows while it lives with the button titled `answer`
// (mnemonics aside), and keeps their texts.
class QuestionAnswerer final : public QObject {
  Q_OBJECT

 public:
  explicit QuestionAnswerer(QString answer);
  ~QuestionAnswerer() override;
  QStringList texts;

 private:
  void timerEvent(QTimerEvent* event) override;
  QString m_answer;
  int m_timer;
};

// An application delegate with its main thread.
struct DesktopApp {
  DesktopApp();
  ~DesktopApp();
  QtMainThread mainThread;
  std::unique_ptr<AppDelegate> app;
};

// Selects exactly `row` of a table view the way a user does, by clicking it.
void clickRow(QTableView& view, int row);

}  // namespace tavlo::desktop::test

// A QTest main that makes the application object the program uses.
#define TAVLO_DESKTOP_TEST_MAIN(TestClass)                    \
  int main(int argc, char** argv) {                           \
    tavlo::desktop::test::prepareEnvironment();               \
    tavlo::desktop::TavloApplication application(argc, argv); \
    TestClass test;                                           \
    return QTest::qExec(&test, argc, argv);                   \
  }
