#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

#include "DesktopTestSupport.h"

namespace tavlo::desktop::test {

class DesktopMainThreadTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { quietOffscreenNotes(); }
  void actionsRunOnTheEventLoopInTheOrderHandedOver();
};

void DesktopMainThreadTest::actionsRunOnTheEventLoopInTheOrderHandedOver() {
  QtMainThread mainThread;
  QVERIFY(mainThread.isCurrent());
  constexpr int kActions = 2000;
  std::vector<int> seen[2];
  std::atomic<int> offMain{0};
  std::atomic<bool> handedOver[2] = {false, false};
  std::vector<std::thread> writers;
  for (int writer = 0; writer < 2; ++writer) {
    writers.emplace_back([&, writer] {
      if (mainThread.isCurrent()) ++offMain;
      for (int i = 0; i < kActions; ++i) mainThread.post([&, writer, i] { seen[writer].push_back(i); });
      handedOver[writer] = true;
    });
  }
  // The writers hand everything over while the main thread does not run its loop: posting
  // never waits for it.
  for (std::thread& writer : writers) writer.join();
  QVERIFY(handedOver[0] && handedOver[1]);
  QCOMPARE(offMain.load(), 0);
  QVERIFY(seen[0].empty() && seen[1].empty());

  // Handed over on the main thread too, it still waits for the loop; perform() acts at once.
  bool posted = false;
  bool performed = false;
  mainThread.post([&] { posted = true; });
  mainThread.perform([&] { performed = true; });
  QVERIFY(performed && !posted);

  QTRY_VERIFY(posted);
  for (const std::vector<int>& actions : seen) {
    QCOMPARE(static_cast<int>(actions.size()), kActions);
    for (int i = 0; i < kActions; ++i) QCOMPARE(actions[static_cast<std::size_t>(i)], i);
  }
}

}  // namespace tavlo::desktop::test

TAVLO_DESKTOP_TEST_MAIN(tavlo::desktop::test::DesktopMainThreadTest)
#include "DesktopMainThreadTest.moc"
