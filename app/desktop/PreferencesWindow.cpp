/*
 * Builds a window of check boxes and number fields from the table of preference entries and ties
 * each control to the store. The constructor makes one control per entry and files it under its
 * key in one of two maps, and reload() looks the controls up there to show the stored values.
 * Edits flow from a control's signal straight into the store. reload() blocks those signals, so
 * showing a value does not write it.
 */
#include "PreferencesWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <limits>

#include "QtText.h"
#include "calling/PreferenceTable.h"
#include "platform/NumberFormat.h"

namespace tavlo::desktop {
namespace {

// What each key means to the user.
QString labelOf(const preference::Entry& entry) {
  // Entries are compared by address, not by key text. A copy of an entry would match none of these
  // lines and be labelled with its bare key.
  if (&entry == &preference::kLeaveIntermediateFiles) return QObject::tr("Leave intermediate files");
  if (&entry == &preference::kCalculateFalsePositiveRate)
    return QObject::tr("Calculate the false-positive rate of positive somatic DNA calls");
  if (&entry == &preference::kND1Threshold) return QObject::tr("ND1 threshold (least informative reads for a call)");
  if (&entry == &preference::kND2Threshold) return QObject::tr("ND2 threshold");
  if (&entry == &preference::kWindowSizeMidi) return QObject::tr("Larger window layout (from the next window on)");
  if (&entry == &preference::kCopyNumberOfInternalControl) return QObject::tr("Copy number of the internal control");
  if (&entry == &preference::kLeaveFileForFailedToBeAssignedReads)
    return QObject::tr("Keep the file of reads that matched no catalogue entry");
  return toQString(entry.key);
}

// What a check box shows: the value as its reader takes it (a key read by nothing, as a
// boolean).
bool checkedState(const platform::Preferences& store, const preference::Entry& entry) {
  if (entry.conversion == preference::Conversion::none) return platform::boolValue(store.valueForKey(entry.key));
  return preference::readBoolean(store, entry);
}

// What a number field shows: the stored value read as an integer, the default while none is
// stored.
std::int64_t numberShown(const platform::Preferences& store, const preference::Entry& entry) {
  const auto value = store.valueForKey(entry.key);
  // The default steps in only for a missing value; a stored value is passed on for conversion
  // whatever its text is.
  return platform::integerValue(value ? value : std::optional(preference::defaultValueOf(entry)));
}

}  // namespace

PreferencesWindow::PreferencesWindow(platform::Preferences& store, QWidget* parent)
    : QWidget(parent, Qt::Window), m_store(store) {
  setObjectName("preferenceWindow");
  setWindowTitle(tr("Preferences"));
  auto* form = new QFormLayout(this);
  for (const preference::Entry* entry : preference::kEntries) {
    // A copy of its own, because the handlers below capture it and run long after this loop has
    // ended.
    const std::string key(entry->key);
    const QString label = labelOf(*entry);
    if (entry->kind == preference::Kind::boolean) {
      auto* box = new QCheckBox(label, this);
      box->setObjectName(toQString(entry->key));
      box->setAccessibleName(label);
      // toggled is emitted for setChecked() as well as for a click, which is why reload() needs
      // its blocker.
      connect(box, &QCheckBox::toggled, this, [this, key](bool checked) { m_store.setValue(key, checked); });
      m_checkBoxes.emplace(key, box);
      form->addRow(box);
    } else {
      auto* field = new QSpinBox(this);
      field->setObjectName(toQString(entry->key));
      field->setAccessibleName(label);
      // Below 1 a threshold is repaired at the next call; the field offers only usable values.
      field->setRange(1, std::numeric_limits<int>::max());
      // The range has to be set before the signal is connected: raising the field's initial 0 to 1
      // emits valueChanged, which would store 1 as if the user had typed it.
      field->setGroupSeparatorShown(false);
      // Stored as text, the kind of its default.
      connect(field, &QSpinBox::valueChanged, this,
              [this, key](int value) { m_store.setValue(key, formatLong(value)); });
      m_numberFields.emplace(key, field);
      form->addRow(label, field);
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button has the reject role, so the button box reports a press on it as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
  form->addRow(buttons);
  auto* escape = new QShortcut(QKeySequence::Cancel, this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  // Needs both maps filled, since it finds the controls by key.
  reload();
}

void PreferencesWindow::reload() {
  for (const preference::Entry* entry : preference::kEntries) {
    if (QCheckBox* box = checkBox(entry->key)) {
      const QSignalBlocker quiet(box);
      box->setChecked(checkedState(m_store, *entry));
    } else if (QSpinBox* field = numberField(entry->key)) {
      const QSignalBlocker quiet(field);
      // The field's range limits what is shown: a stored 0 appears as 1. As the signals are
      // blocked, the store keeps its 0 until the user changes the field.
      field->setValue(static_cast<int>(numberShown(m_store, *entry)));
    }
  }
}

QCheckBox* PreferencesWindow::checkBox(std::string_view key) const {
  // The map compares with std::less<>, so a string_view can be looked up without making a
  // std::string first.
  const auto found = m_checkBoxes.find(key);
  return found == m_checkBoxes.end() ? nullptr : found->second;
}

QSpinBox* PreferencesWindow::numberField(std::string_view key) const {
  const auto found = m_numberFields.find(key);
  return found == m_numberFields.end() ? nullptr : found->second;
}

void PreferencesWindow::showEvent(QShowEvent* event) {
  // Repeated at each showing, so a value changed in the store while the window was hidden is
  // picked up.
  reload();
  QWidget::showEvent(event);
}

}  // namespace tavlo::desktop
