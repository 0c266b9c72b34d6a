#include "MessageBoxAlerts.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStyle>

#include "QtText.h"

namespace tavlo::desktop {

void keepTitleWhole(QMessageBox& box) {
  // A window manager cuts a title longer than its window; a message box is as narrow as its
  // text. Room for the title and the title bar's buttons keeps it whole.
  constexpr int kTitleBarButtons = 120;
  const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
  const int wanted = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void MessageBoxAlerts::runAlert(const std::string& messageText, const std::string& informativeText) {
  QMessageBox alert(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), toQString(messageText),
                    QMessageBox::Ok, m_owner);
  alert.setInformativeText(toQString(informativeText));
  keepTitleWhole(alert);
  alert.exec();
}

}  // namespace tavlo::desktop
