/*
 * Opens one demonstration file in each of the two window layouts and checks that the elements the
 * rest of the program looks up by name are present and set up as expected. The data function
 * supplies a preference value and the layout name that must result from it. The test body then
 * runs once per row with its own application, going through the fields, notices, buttons and
 * tables, and last the popover and the error log.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <map>

#include "DesktopTestSupport.h"
#include "ErrorLogWindow.h"
#include "ResultPopover.h"
#include "calling/PreferenceTable.h"

namespace tavlo::desktop::test {

class DesktopLayoutsTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { quietOffscreenNotes(); }
  void eachLayoutHoldsEveryElement_data();
  void eachLayoutHoldsEveryElement();
};

void DesktopLayoutsTest::eachLayoutHoldsEveryElement_data() {
  QTest::addColumn<bool>("midi");
  QTest::addColumn<QString>("layout");
  QTest::newRow("TavloDocument") << false << "TavloDocument";
  QTest::newRow("TavloDocumentMidi") << true << "TavloDocumentMidi";
}

void DesktopLayoutsTest::eachLayoutHoldsEveryElement() {
  QFETCH(bool, midi);
  QFETCH(QString, layout);
  DesktopApp desktop;
  // The preference has to be set before the file is opened, because the window is expected to have
  // the matching layout as soon as openFile() returns. With midi true that is TavloDocumentMidi.
  desktop.app->preferences().setValue(preference::kWindowSizeMidi.key, midi);
  ResultWindow* window = desktop.app->openFile(demoRunFirstFile());
  QVERIFY(window != nullptr);
  QCOMPARE(window->centralWidget()->objectName(), layout);

  const char* fields[] = {"file1TextField", "file2TextField", "totalNumberOfReadsTextField", "readsMappedTextField",
                          "readsFailedToBeMappedTextField"};
  for (const char* name : fields) {
    auto* field = window->findChild<QLineEdit*>(name);
    QVERIFY2(field != nullptr, name);
    // The fields only display values, so they must neither accept typing nor take a place in the
    // Tab order.
    QVERIFY2(field->isReadOnly() && field->focusPolicy() == Qt::NoFocus, name);
    QVERIFY2(!field->accessibleName().isEmpty(), name);
  }
  for (const char* name : {"germlineDNAResultTextField", "somaticDNAResultTextField", "germlineRNAResultTextField",
                           "somaticRNAResultTextField"}) {
    auto* notice = window->findChild<QLabel*>(name);
    // The text must be there already while the notice is hidden, so that showing it later needs no
    // further setup.
    QVERIFY2(notice != nullptr && !notice->text().isEmpty(), name);
    QVERIFY2(notice->isHidden(), name);  // no current patient yet
  }
  for (const char* name : {"analyzeButton", "analyzeAllButton"}) {
    auto* button = window->findChild<QPushButton*>(name);
    QVERIFY2(button != nullptr && button->isEnabled() && !button->accessibleName().isEmpty(), name);
  }
  auto* indicator = window->findChild<QProgressBar*>("busyIndicator");
  QVERIFY(indicator != nullptr && indicator->isHidden());

  // The column identifiers come from the layout and decide what each column shows.
  const std::map<QString, QStringList> tables = {
      {"patientsNoTableView", {"0", "sampleName"}},        {"germlineDNAResultTableView", {"0", "1"}},
      {"somaticDNAResultTableView", {"0", "1", "2"}},      {"germlineRNAResultTableView", {"0", "1", "2", "3"}},
      {"somaticRNAResultTableView", {"0", "1", "2", "3"}},
  };
  for (const auto& [name, identifiers] : tables) {
    auto* table = window->centralWidget()->findChild<QTableView*>(name);
    QVERIFY2(table != nullptr, qPrintable(name));
    // The property must survive from the layout in its order, and the model must offer one column
    // per identifier. For patientsNoTableView the identifiers 0 and sampleName therefore require
    // exactly two columns.
    QCOMPARE(table->property("columnIdentifiers").toStringList(), identifiers);
    QCOMPARE(table->model()->columnCount(), identifiers.size());
    QVERIFY2(!table->accessibleName().isEmpty(), qPrintable(name));
  }

  // The popover and the error log are windows of their own.
  QTableView& popoverTable = window->popover().popoverTableView();
  QCOMPARE(popoverTable.objectName(), QString("popoverTableView"));
  QCOMPARE(popoverTable.property("columnIdentifiers").toStringList(), QStringList({"0", "1", "qualityFailedPairs"}));
  QCOMPARE(window->popover().popoverCommentTextField().objectName(), QString("popoverCommentTextField"));
  // A window of its own, not a popup: screen readers find only windows.
  QCOMPARE(window->popover().windowType(), Qt::Tool);
  // isWindow() holds for a widget that is a window by its flags, even if it has a parent.
  QVERIFY(window->errorLogWindow().isWindow());
  QCOMPARE(window->errorLogWindow().errorLogTextView().objectName(), QString("errorLogTextView"));
  QVERIFY(window->errorLogWindow().errorLogTextView().isReadOnly());
}

}  // namespace tavlo::desktop::test

TAVLO_DESKTOP_TEST_MAIN(tavlo::desktop::test::DesktopLayoutsTest)
#include "DesktopLayoutsTest.moc"
