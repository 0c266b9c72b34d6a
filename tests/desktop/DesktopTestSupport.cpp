#include "DesktopTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdlib>
#include <utility>

#include "QtText.h"
#include "catalogue/CatalogueReader.h"

namespace tavlo::desktop::test {
namespace {

// Made on the first call and kept in a function-local static, so it outlives the tests and is
// removed when the program's statics are destroyed.
QTemporaryDir& programDirectory() {
  static QTemporaryDir directory(QDir::tempPath() + "/tavlo-desktop-test-XXXXXX");
  return directory;
}

QtMessageHandler testLogHandler = nullptr;

void dropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  static const char* const kNotes[] = {"does not support propagateSizeHints", "does not support raise",
                                       "does not support grabbing the keyboard"};
  for (const char* note : kNotes)
    if (message.contains(note)) return;
  testLogHandler(type, context, message);
}

}  // namespace

void quietOffscreenNotes() {
  QtMessageHandler previous = qInstallMessageHandler(dropOffscreenNotes);
  // On a second call the handler returned is dropOffscreenNotes itself; storing it would make the
  // filter forward to itself without end.
  if (previous != dropOffscreenNotes) testLogHandler = previous;
}

void prepareEnvironment() {
  const QString root = programDirectory().path();
  QDir(root).mkpath("config");
  QDir(root).mkpath("runtime");
  // Qt expects the runtime folder to be open to its owner alone, so group and other access is
  // taken away before the variable points to it.
  QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
}

// The counter is shared by all tags: "menus" followed by "saved" gives menus1 and saved2, so a tag
// used twice still gets two folders.
QString freshDirectory(const QString& tag) {
  static int count = 0;
  const QString path = programDirectory().path() + "/" + tag + QString::number(++count);
  QDir().mkpath(path);
  return path;
}

QString demoRunDirectory() {
  // The static's initializer runs the maker once; later calls only return the path. A failure ends
  // the whole program, since tests built on the run could not go on.
  static const QString run = [] {
    const QString path = programDirectory().path() + "/demo-run";
    QProcess maker;
    maker.start(QStringLiteral(TAVLO_TEST_BIN_DIR "/tavlo-make-demo-run"), {"--out", path});
    if (!maker.waitForFinished(120000) || maker.exitCode() != 0) qFatal("the demonstration run could not be made");
    return path;
  }();
  return run;
}

QString demoRunFirstFile() { return demoRunDirectory() + "/Delta_S1_L001_R1_001.fastq.gz"; }

QString runWithAFailingPatient(const QString& tag) {
  const QString run = freshDirectory(tag);
  for (const QString name : {"/Echo_S4_L001_R1_001.fastq.gz", "/Echo_S4_L001_R2_001.fastq.gz"})
    if (!QFile::copy(demoRunDirectory() + name, run + name)) return {};
  // Both files hold one record with the same bases and qualities; only the name lines differ, @a1
  // against @b1.
  for (const auto& [name, readName] :
       {std::pair{"/P9_S9_L001_R1_001.fastq", "@a1"}, std::pair{"/P9_S9_L001_R2_001.fastq", "@b1"}}) {
    QFile file(run + name);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray(readName) + "\nACGTACGTACGTACGTACGT\n+\nIIIIIIIIIIIIIIIIIIII\n") < 0)
      return {};
  }
  return run;
}

std::filesystem::path cataloguePath() {
  return std::filesystem::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt";
}

QByteArray runCli(const QStringList& args) {
  QProcess cli;
  cli.start(QStringLiteral(TAVLO_TEST_BIN_DIR "/tavlo-cli"), args);
  // Failing to finish in two minutes, crashing and a nonzero exit are treated alike: the error
  // output is logged and the result is empty, so callers have to check for empty bytes.
  if (!cli.waitForFinished(120000) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
    qWarning("tavlo-cli %s failed: %s", qPrintable(args.join(' ')), cli.readAllStandardError().constData());
    return {};
  }
  return cli.readAllStandardOutput();
}

QByteArray clipboardBytes() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data == nullptr ? QByteArray() : data->data("text/plain");
}

QStringList clipboardFormats() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data == nullptr ? QStringList() : data->formats();
}

bool waitForJob(ResultWindow& window) {
  // The spy hears only signals sent after this line, so call this while the job is still running;
  // a job already finished would use up the whole wait.
  QSignalSpy finished(&window, &ResultWindow::analysisFinished);
  return finished.wait(120000);
}

AlertCatcher::AlertCatcher() : m_timer(startTimer(10)) {}
AlertCatcher::~AlertCatcher() { killTimer(m_timer); }

// A modal box runs its own event loop, which still delivers this timer; that is how a box is
// closed while the call that opened it has not returned.
void AlertCatcher::timerEvent(QTimerEvent*) { poll(); }

void AlertCatcher::poll() {
  auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (alert == nullptr) return;
  texts << alert->text();
  // The box must have an OK button. Its text is read first because the click may end the box's
  // life.
  alert->button(QMessageBox::Ok)->click();
}

QuestionAnswerer::QuestionAnswerer(QString answer) : m_answer(std::move(answer)), m_timer(startTimer(10)) {}
QuestionAnswerer::~QuestionAnswerer() { killTimer(m_timer); }

void QuestionAnswerer::timerEvent(QTimerEvent*) {
  auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (question == nullptr) return;
  for (QAbstractButton* button : question->buttons()) {
    // With no matching button the box stays open, nothing is recorded, and the next tick tries
    // again.
    if (withoutMnemonic(button->text()) != m_answer) continue;
    texts << question->text();
    button->click();
    return;
  }
}

DesktopApp::DesktopApp() : app(std::make_unique<AppDelegate>(mainThread, cataloguePath())) {}
DesktopApp::~DesktopApp() {
  // Resetting here rather than leaving it to member destruction keeps mainThread alive while the
  // remaining events run.
  app.reset();
  // Completions still queued for closed documents find nothing and end here.
  QCoreApplication::processEvents();
}

void clickRow(QTableView& view, int row) {
  // The rectangle is in viewport coordinates, so the row has to be scrolled into view for the
  // click to land on it.
  const QRect cell = view.visualRect(view.model()->index(row, 0));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace tavlo::desktop::test
