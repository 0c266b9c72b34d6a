#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scan/RunFeedback.h"

namespace tavlo {

// The latest texts of the three count fields, which a scan changes at every batch of 1000
// pairs, kept for the main thread to show a few dozen times a second: handing each change over
// woke it a thousand times a second and cost the scan a twentieth of its time. Other fields
// are not kept. Any thread may call it.
class CountFieldStash {
 public:
  using Clock = std::chrono::steady_clock;
  using FieldTexts = std::vector<std::pair<WindowField, std::string>>;

  explicit CountFieldStash(Clock::duration interval) : m_interval(interval) {}

  static bool keeps(WindowField field);
  // Keeps `text` as the field's latest; true when the last hand-over is `interval` or more
  // before `now`, which then counts as the next.
  bool keep(WindowField field, std::string text, Clock::time_point now);
  // The texts kept since the last take, in field order; none are kept afterwards.
  FieldTexts take();

 private:
  static constexpr WindowField kCountFields[] = {WindowField::totalNumberOfReads, WindowField::readsMapped,
                                                 WindowField::readsFailedToBeMapped};
  const Clock::duration m_interval;
  std::mutex m_mutex;
  std::array<std::optional<std::string>, std::size(kCountFields)> m_latest;
  std::optional<Clock::time_point> m_lastHandedOver;
};

}  // namespace tavlo
