#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/WindowView.h"

class QMessageBox;

namespace tavlo::desktop {

// Makes `box` wide enough that its title is shown whole.
void keepTitleWhole(QMessageBox& box);

// Alerts as modal message boxes with the single button "OK", in front of `owner` (or of the
// whole application when it has none).
class MessageBoxAlerts final : public AlertPresenter {
 public:
  explicit MessageBoxAlerts(QWidget* owner = nullptr) : m_owner(owner) {}
  void runAlert(const std::string& messageText, const std::string& informativeText) override;

 private:
  QPointer<QWidget> m_owner;
};

}  // namespace tavlo::desktop
