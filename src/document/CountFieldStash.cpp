/*
 * Holds one pending text per count field under a mutex: keep() overwrites it and says when to hand
 * over, take() empties the slots.
 */
#include "document/CountFieldStash.h"

#include <algorithm>
#include <iterator>

namespace tavlo {

namespace {
template <typename Fields>
std::size_t indexOf(const Fields& fields, WindowField field) {
  return static_cast<std::size_t>(std::find(std::begin(fields), std::end(fields), field) - std::begin(fields));
}
}  // namespace

bool CountFieldStash::keeps(WindowField field) { return indexOf(kCountFields, field) < std::size(kCountFields); }

bool CountFieldStash::keep(WindowField field, std::string text, Clock::time_point now) {
  const std::lock_guard lock(m_mutex);
  // Call only for fields that keeps() accepts; others would index past the array.
  m_latest[indexOf(kCountFields, field)] = std::move(text);
  // At a 50 ms interval, 49 ms after a hand-over gives false, 50 ms gives true.
  if (m_lastHandedOver && now - *m_lastHandedOver < m_interval) return false;
  m_lastHandedOver = now;
  return true;
}

CountFieldStash::FieldTexts CountFieldStash::take() {
  FieldTexts texts;
  const std::lock_guard lock(m_mutex);
  for (std::size_t i = 0; i < m_latest.size(); ++i) {
    if (!m_latest[i]) continue;
    texts.emplace_back(kCountFields[i], std::move(*m_latest[i]));
    m_latest[i].reset();
  }
  return texts;
}

}  // namespace tavlo
