#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "platform/Preferences.h"

class QCheckBox;
class QSpinBox;

namespace tavlo::desktop {

// The preferences window, built from the table of preferences: one control per key, a check box for a boolean and a
// number field for a number kept as text. A change is written at once, as the key's kind;
// readers ask the store at every use, so it takes effect at the next use. Close and Escape
// close it.
class PreferencesWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit PreferencesWindow(platform::Preferences& store, QWidget* parent = nullptr);

  // Shows what the store holds now.
  void reload();
  QCheckBox* checkBox(std::string_view key) const;
  QSpinBox* numberField(std::string_view key) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  platform::Preferences& m_store;
  std::map<std::string, QCheckBox*, std::less<>> m_checkBoxes;
  std::map<std::string, QSpinBox*, std::less<>> m_numberFields;
};

}  // namespace tavlo::desktop
