#include "ui/PatientProgressLine.h"

#include <optional>

#include "platform/NumberFormat.h"

namespace tavlo {

namespace {

double secondsBetween(PatientProgressLine::Clock::time_point from, PatientProgressLine::Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A phase shorter than this says nothing of a rate: a few pairs in microseconds would show
// billions of pairs a second. A fifth of a second is what the eye can see anyway.
constexpr double kShortestMeasuredSeconds = 0.2;

// Megabytes are decimal: 2500000 bytes count as 2.5.
std::string megabytes(double bytes) { return formatFixed(bytes / 1e6, 1); }

// `amount` per second over a phase of `seconds`, written by `format`; nothing for a phase too
// short to measure.
template <typename Format>
std::optional<std::string> rateOver(double amount, double seconds, Format format) {
  if (seconds < kShortestMeasuredSeconds) return std::nullopt;
  return format(amount / seconds);
}

// ", RATE" or " (RATE)" as `before` and `after` say, or nothing without a rate.
std::string shown(const std::optional<std::string>& rate, std::string_view before, std::string_view after) {
  return rate ? std::string(before) + *rate + std::string(after) : "";
}

}  // namespace

void PatientProgressLine::progressChanged(const PatientProgress& progress, Clock::time_point now) {
  switch (progress.phase) {
    case PatientProgress::Phase::copying:
      *this = PatientProgressLine();
      // Follows the reset above, which also clears the last patient's counts and times; set
      // earlier, the name would be lost.
      m_file1 = progress.file1;
      m_inputBytes = progress.inputBytes;
      m_copyingStart = now;
      break;
    case PatientProgress::Phase::scanning: m_scanningStart = now; break;
    case PatientProgress::Phase::finished: m_finish = now; break;
  }
  m_phase = progress.phase;
}

void PatientProgressLine::fieldChanged(WindowField field, const std::string& text) {
  std::int64_t* count = field == WindowField::totalNumberOfReads      ? &m_pairs
                        : field == WindowField::readsMapped           ? &m_mapped
                        : field == WindowField::readsFailedToBeMapped ? &m_unassigned
                                                                      : nullptr;
  // The field's text as the run writes a count ("%ld"); 0 for one that holds none.
  if (count != nullptr) *count = parseLong(text).value_or(0);
}

std::string PatientProgressLine::text(Clock::time_point now) const {
  const std::string size = megabytes(static_cast<double>(m_inputBytes)) + " MB";
  if (m_phase == PatientProgress::Phase::copying)
    return m_file1 + ": copying " + size + ", " + formatFixed(secondsBetween(m_copyingStart, now), 1) + " s";

  const double copySeconds = secondsBetween(m_copyingStart, m_scanningStart);
  const auto copyRate = rateOver(static_cast<double>(m_inputBytes), copySeconds,
                                 [](double rate) { return megabytes(rate) + " MB/s"; });
  const std::string copied = "copied " + size + " in " + formatFixed(copySeconds, 1) + " s";
  const bool finished = m_phase == PatientProgress::Phase::finished;
  const double scanSeconds = secondsBetween(m_scanningStart, finished ? m_finish : now);
  const auto scanRate = rateOver(static_cast<double>(m_pairs), scanSeconds,
                                 [](double rate) { return formatFixed(rate, 0) + " pairs/s"; });
  if (!finished)
    return m_file1 + ": scanning, " + formatLong(m_pairs) + " pairs" + shown(scanRate, ", ", "") + " (" + copied +
           shown(copyRate, ", ", "") + ")";
  return m_file1 + ": " + copied + shown(copyRate, " (", ")") + ", scanned " + formatLong(m_pairs) + " pairs in " +
         formatFixed(scanSeconds, 1) + " s" + shown(scanRate, " (", ")") + ": " + formatLong(m_mapped) + " mapped, " +
         formatLong(m_unassigned) + " unassigned";
}

}  // namespace tavlo
