// tavlo-screenshot-tour OUTDIR RUNDIR: opens the windows of tavlo on the demonstration run in
// RUNDIR, the way a user would, and saves what they show as PNG files in OUTDIR. Run it under
// an X server (scripts/screenshots.sh does, through xvfb-run).
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <cstdio>

#include "AppDelegate.h"
#include "CountChart.h"
#include "ErrorLogWindow.h"
#include "OverviewWindow.h"
#include "PreferencesWindow.h"
#include "QtMainThread.h"
#include "QtText.h"
#include "ResultPopover.h"
#include "ResultWindow.h"
#include "StartWindow.h"
#include "TavloApplication.h"
#include "calling/PreferenceTable.h"
#include "catalogue/CatalogueReader.h"
#include "document/TavloDocument.h"
#include "scan/MainRoutine.h"

namespace tavlo::desktop {
namespace {

// Lets the window system draw what has changed.
void settle(int milliseconds = 400) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

bool analyzeAll(ResultWindow& window, bool all = true) {
  QEventLoop loop;
  QObject::connect(&window, &ResultWindow::analysisFinished, &loop, &QEventLoop::quit);
  if (!(all ? window.controller().analyzeAll() : window.controller().analyze())) return false;
  loop.exec();
  return true;
}

bool save(const QImage& image, const QString& outDir, const char* name) {
  const QString path = outDir + "/" + name;
  if (image.save(path, "PNG")) {
    std::printf("%s\n", qPrintable(path));
    return true;
  }
  std::fprintf(stderr, "tavlo-screenshot-tour: cannot write %s\n", qPrintable(path));
  return false;
}

bool grab(QWidget& widget, const QString& outDir, const char* name) {
  settle();
  return save(widget.grab().toImage(), outDir, name);
}

// A screen grab of the area that `widgets` cover (a popup is a window of its own).
bool grabScreen(std::initializer_list<QWidget*> widgets, const QString& outDir, const char* name) {
  settle();
  QRect area;
  for (QWidget* widget : widgets) area |= widget->frameGeometry();
  QScreen* screen = QGuiApplication::primaryScreen();
  area &= screen->geometry();
  return save(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(), outDir, name);
}

// Patient 7 of the demonstration run shows findings of every kind.
constexpr int kShowcaseRow = 3;

ResultWindow* openAnalyzed(AppDelegate& app, const QString& file) {
  ResultWindow* window = app.openFile(file);
  if (window == nullptr || !analyzeAll(*window)) return nullptr;
  window->move(16, 16);
  window->controller().selectRowIndexes({kShowcaseRow});
  return window;
}

void writeText(const QString& path, const QByteArray& text) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text);
}

// A run folder with one good patient and two that fail: read names that disagree, and a read
// 2 that ends early.
QString failingRun(const QString& demoRun) {
  const QString run = QDir::tempPath() + "/tavlo-screenshot-run";
  QDir(run).removeRecursively();
  QDir().mkpath(run);
  for (const char* name : {"Echo_S4_L001_R1_001.fastq.gz", "Echo_S4_L001_R2_001.fastq.gz"})
    QFile::copy(demoRun + "/" + name, run + "/" + name);
  const QByteArray record = "\nACGTACGTACGTACGTACGT\n+\nIIIIIIIIIIIIIIIIIIII\n";
  writeText(run + "/Foxtrot_S8_L001_R1_001.fastq", "@f1" + record);
  writeText(run + "/Foxtrot_S8_L001_R2_001.fastq", "@g1" + record);
  writeText(run + "/Golf_S9_L001_R1_001.fastq", "@h1" + record + "@h2" + record);
  writeText(run + "/Golf_S9_L001_R2_001.fastq", "@h1" + record + "@h2\nACGT\n");
  return run;
}

int tour(const QString& outDir, const QString& demoRun) {
  QtMainThread mainThread;
  AppDelegate app(mainThread, defaultCataloguePath(toPath(QCoreApplication::applicationDirPath())));
  app.preferences().setValue(preference::kCalculateFalsePositiveRate.key, true);
  app.preferences().setValue(preference::kWindowSizeMidi.key, false);
  const QString firstFile = demoRun + "/Delta_S1_L001_R1_001.fastq.gz";
  bool saved = true;

  ResultWindow* results = openAnalyzed(app, firstFile);
  if (results == nullptr) return 1;
  saved &= grab(*results, outDir, "results.png");

  // The popover of a somatic DNA row that carries its false-positive rate.
  const SummaryForEachPatient& patient = *results->document().results().summaryForEachPatientMutAr[kShowcaseRow];
  for (std::size_t row = 0; row < patient.somaticDNAResultMutAr.size(); ++row) {
    if (patient.somaticDNAResultMutAr[row]->comment.empty()) continue;
    results->tableView(TableId::somaticDNAResult).selectRow(static_cast<int>(row));
    results->controller().doubleClickAction(TableId::somaticDNAResult, static_cast<std::int64_t>(row));
    saved &= grabScreen({results, &results->popover()}, outDir, "popover.png");
    saved &= grab(results->popover().countChart(), outDir, "chart.png");
    results->popover().close();
    break;
  }

  // Every patient at once, then sorted by the mapped share, most first.
  OverviewWindow& overview = results->overviewWindow();
  overview.bringToFront();
  overview.move(40, 40);
  saved &= grab(overview, outDir, "overview.png");
  overview.overviewTableView().horizontalHeader()->setSortIndicator(4, Qt::DescendingOrder);
  saved &= grab(overview, outDir, "overview-sorted.png");
  overview.close();
  // The larger layout below opens the same file: a window of it still open would be raised.
  results->close();

  // Two jobs in one error log: the whole run folder, then the opened patient alone.
  ResultWindow* failing = app.openFile(failingRun(demoRun) + "/Golf_S9_L001_R1_001.fastq");
  if (failing == nullptr || !analyzeAll(*failing) || !analyzeAll(*failing, false)) return 1;
  failing->errorLogWindow().move(40, 40);
  saved &= grab(failing->errorLogWindow(), outDir, "error-log.png");
  failing->close();

  app.showPreferenceWindow();
  app.preferenceWindow().move(40, 40);
  saved &= grab(app.preferenceWindow(), outDir, "preferences.png");
  app.preferenceWindow().close();

  app.preferences().setValue(preference::kWindowSizeMidi.key, true);
  ResultWindow* midi = openAnalyzed(app, firstFile);
  if (midi == nullptr) return 1;
  saved &= grab(*midi, outDir, "results-midi.png");
  app.preferences().setValue(preference::kWindowSizeMidi.key, false);

  for (ResultWindow* window : app.windows()) window->close();
  settle();
  saved &= grab(app.startWindow(), outDir, "start-window.png");
  return saved ? 0 : 1;
}

}  // namespace
}  // namespace tavlo::desktop

int main(int argc, char** argv) {
  tavlo::desktop::TavloApplication application(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "Usage: tavlo-screenshot-tour OUTDIR RUNDIR\n");
    return 2;
  }
  QDir().mkpath(args[1]);
  return tavlo::desktop::tour(args[1], args[2]);
}
