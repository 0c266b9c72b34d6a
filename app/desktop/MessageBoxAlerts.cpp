/*
 * Shows an alert and returns only once the user has closed it; events are still handled meanwhile,
 * so other code can run before the call returns.
 */
#include "MessageBoxAlerts.h"

#include <QGuiApplication>
#include <QMessageBox>

#include "QtText.h"

namespace tavlo::desktop {

void MessageBoxAlerts::runAlert(const std::string& messageText, const std::string& informativeText) {
  QMessageBox alert(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), toQString(messageText),
                    QMessageBox::Ok, m_owner);
  alert.setInformativeText(toQString(informativeText));
  alert.exec();
}

}  // namespace tavlo::desktop
