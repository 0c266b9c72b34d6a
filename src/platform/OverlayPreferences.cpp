/*
 * Answers from a map of held keys first and passes other keys to the store behind. The map is
 * looked at under m_mutex in an inner block that ends before the store behind is called, so a slow
 * store does not hold up held keys. Keys enter the map through hold, and nothing here takes one
 * out.
 */
#include "platform/OverlayPreferences.h"

namespace tavlo::platform {

void OverlayPreferences::hold(std::string_view key, PreferenceValue value) {
  std::lock_guard lock(m_mutex);
  m_held.insert_or_assign(std::string(key), std::move(value));
}

std::optional<PreferenceValue> OverlayPreferences::valueForKey(std::string_view key) const {
  {
    std::lock_guard lock(m_mutex);
    if (auto held = m_held.find(key); held != m_held.end()) return held->second;
  }
  return m_behind->valueForKey(key);
}

bool OverlayPreferences::setValue(std::string_view key, const PreferenceValue& value) {
  {
    std::lock_guard lock(m_mutex);
    if (auto held = m_held.find(key); held != m_held.end()) {
      // The store behind is not told and keeps its own value for the key.
      held->second = value;
      return true;
    }
  }
  return m_behind->setValue(key, value);
}

bool OverlayPreferences::canBeRead(std::string& message) const { return m_behind->canBeRead(message); }

bool OverlayPreferences::setValueIfAbsent(std::string_view key, const PreferenceValue& value, std::string& message) {
  {
    std::lock_guard lock(m_mutex);
    if (m_held.contains(key)) return true;
  }
  return m_behind->setValueIfAbsent(key, value, message);
}

PreferenceSource OverlayPreferences::sourceOfKey(std::string_view key) const {
  {
    std::lock_guard lock(m_mutex);
    if (m_held.contains(key)) return PreferenceSource::heldForRun;
  }
  // A value the store behind cannot deliver counts as notStored too.
  return m_behind->valueForKey(key) ? PreferenceSource::storeBehind : PreferenceSource::notStored;
}

}  // namespace tavlo::platform
