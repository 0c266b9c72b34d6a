/*
 * Draws a horizontal bar chart as SVG inside HTML figures. One pass over all bars and marks fixes
 * the scale, linear or logarithmic, and another fixes the column widths from the estimated text
 * lengths. Both are then shared by every drawing, so the parts of a long chart can be compared
 * with each other. Each drawing lays down the grid and axis first, then one group per bar with its
 * label, bar, marks and value text.
 */
#include "report/BarChart.h"

#include <algorithm>
#include <cmath>

#include "platform/NumberFormat.h"

namespace tavlo::report {

namespace {

// The drawing's measures, in the units of its view box (about a pixel on screen).
constexpr double kCharacterWidth = 6.4;  // of the 10-unit sans-serif text, a little generous
constexpr double kMinimumPlotWidth = 200.0;
// Narrow enough that the text stays legible in a chart half as wide as an A4 page.
constexpr double kMinimumWidth = 420.0;
constexpr double kRowHeight = 15.0;
constexpr double kBarHeight = 10.0;
constexpr double kTop = 4.0;
constexpr double kAxisHeight = 26.0;
constexpr double kGap = 6.0;
constexpr int kLinearTicks = 5;
constexpr double kDecadesForLogarithmic = 2.0;
// A full drawing is 4 + 32 * 15 + 26 = 510 units high.
constexpr std::size_t kMostBarsPerDrawing = 32;

std::string number(double value) { return formatFixed(value, 1); }

// Estimates the width from the number of characters. UTF-8 continuation bytes are not counted, so
// a two-byte letter takes 6.4 units, not 12.8.
double textWidth(std::string_view text) {
  std::size_t characters = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  return static_cast<double>(characters) * kCharacterWidth;
}

// 1, 2 or 5 times a power of ten, the least one at or above `rough`.
double niceStep(double rough) {
  // `rough` must be positive for the logarithm. For 4.6 the power is 1 and the step 5; for 13 the
  // power is 10 and the step 20; for 7 no factor reaches it and the step is 10.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0})
    if (factor * power >= rough) return factor * power;
  return 10.0 * power;
}

// "1", "10", "1k", "10M": a power of ten as an axis says it.
std::string powerOfTenText(int exponent) {
  static constexpr std::string_view kSuffixes[] = {"", "k", "M", "G", "T"};
  if (exponent < 0) return formatShortest(std::pow(10.0, exponent));
  // Exponent 5 falls in group 1 and leaves 10^2, giving "100k". Past the last suffix the number
  // grows instead: exponent 16 gives "10000T".
  const auto group = std::min<std::size_t>(static_cast<std::size_t>(exponent / 3), std::size(kSuffixes) - 1);
  return formatLong(static_cast<std::int64_t>(std::pow(10.0, exponent - 3 * static_cast<int>(group)))) +
         std::string(kSuffixes[group]);
}

// Where a value lies along the plot, from 0 (its start) to 1 (its end).
class Scale {
 public:
  explicit Scale(const BarChart& chart) {
    double largest = 0.0;
    double smallestPositive = 0.0;
    for (const Bar& bar : chart.bars) {
      std::vector<double> values;
      if (bar.value) values.push_back(*bar.value);
      // Marks count as well as bars, so a mark beyond the longest bar still lies within a computed
      // axis.
      for (const BarMark& mark : bar.marks) values.push_back(mark.value);
      for (double value : values) {
        largest = std::max(largest, value);
        if (value > 0.0 && (smallestPositive == 0.0 || value < smallestPositive)) smallestPositive = value;
      }
    }
    // A given end replaces the largest value even when bars go beyond it; at() then clamps those
    // to the end of the plot.
    if (chart.axisEnd) largest = *chart.axisEnd;
    // Without a positive value there is no ratio to take, and the scale stays linear. Values from
    // 3 to 500 span about 2.2 decades, enough for a logarithmic scale if the chart allows it; its
    // axis then runs over whole decades, from 1 to 1000.
    m_logarithmic = chart.logarithmicWhereValuesSpanDecades && smallestPositive > 0.0 &&
                    std::log10(largest / smallestPositive) >= kDecadesForLogarithmic;
    if (m_logarithmic) {
      m_firstExponent = static_cast<int>(std::floor(std::log10(smallestPositive)));
      m_lastExponent = std::max(m_firstExponent + 1, static_cast<int>(std::ceil(std::log10(largest))));
      return;
    }
    if (chart.axisEnd) {
      m_end = *chart.axisEnd;
      m_step = m_end / kLinearTicks;
      return;
    }
    // For a largest value of 23 the rough step 4.6 becomes 5 and the axis ends at 25. With no
    // positive value both step and end are 1, so at() never divides by zero here.
    m_step = niceStep(largest > 0.0 ? largest / kLinearTicks : 1.0);
    m_end = std::max(m_step, std::ceil(largest / m_step) * m_step);
  }

  bool logarithmic() const { return m_logarithmic; }

  double at(double value) const {
    if (!m_logarithmic) return std::clamp(value / m_end, 0.0, 1.0);
    // Zero and negative values have no place on a logarithmic axis, so they go to its start before
    // the logarithm is taken.
    if (value <= 0.0) return 0.0;
    return std::clamp((std::log10(value) - m_firstExponent) / (m_lastExponent - m_firstExponent), 0.0, 1.0);
  }

  // The ticks of the axis: where each lies and what it says.
  std::vector<std::pair<double, std::string>> ticks() const {
    std::vector<std::pair<double, std::string>> ticks;
    if (m_logarithmic) {
      for (int exponent = m_firstExponent; exponent <= m_lastExponent; ++exponent)
        ticks.emplace_back(at(std::pow(10.0, exponent)), powerOfTenText(exponent));
      return ticks;
    }
    // Rounding absorbs the small floating-point error of the division. An end of 25 with step 5
    // gives a count of 5, and so six ticks, 0 included.
    const int count = static_cast<int>(std::lround(m_end / m_step));
    const bool whole = m_step == std::floor(m_step);
    for (int i = 0; i <= count; ++i) {
      const double value = m_step * i;
      ticks.emplace_back(at(value), whole ? formatLong(std::llround(value)) : formatShortest(value));
    }
    return ticks;
  }

 private:
  bool m_logarithmic = false;
  int m_firstExponent = 0;
  int m_lastExponent = 1;
  double m_end = 1.0;
  double m_step = 1.0;
};

// With an empty kind the base stands alone, without a trailing space.
std::string classOf(std::string_view base, std::string_view kind) {
  return kind.empty() ? std::string(base) : std::string(base) + " " + std::string(kind);
}

void writeLegend(HtmlWriter& html, const std::vector<LegendItem>& legend) {
  if (legend.empty()) return;
  html.open("ul", {{"class", "legend"}});
  for (const LegendItem& item : legend)
    html.open("li").element("span", "", {{"class", classOf("key", item.kind)}}).text(item.text).close();
  html.close();
}

// Where the parts of every drawing of a chart lie across it: the same for all its parts.
struct Measures {
  double labelWidth = 0.0;
  double plotLeft = 0.0;
  double plotWidth = 0.0;
  double width = 0.0;
};

// Measured over all bars of the chart, not those of one part, so the columns line up from drawing
// to drawing.
Measures measuresOf(const BarChart& chart) {
  Measures measures;
  double valueWidth = 0.0;
  for (const Bar& bar : chart.bars) {
    measures.labelWidth = std::max(measures.labelWidth, textWidth(bar.label));
    valueWidth = std::max(valueWidth, textWidth(bar.valueText));
  }
  measures.plotLeft = measures.labelWidth + kGap;
  // With a longest label of 20 characters (128) and a value text of 5 (32), the parts need 378
  // units; the width is raised to 420 and the plot takes the rest, 242. Longer texts widen the
  // drawing and leave the plot at its minimum of 200.
  measures.width = std::max(kMinimumWidth, measures.plotLeft + kMinimumPlotWidth + kGap + valueWidth + kGap);
  measures.plotWidth = measures.width - measures.plotLeft - kGap - valueWidth - kGap;
  return measures;
}

// The drawing of bars [first, last) of the chart.
void writeDrawing(HtmlWriter& html, const BarChart& chart, const Scale& scale, const Measures& m, std::size_t first,
                  std::size_t last, const std::string& label) {
  const double plotBottom = kTop + kRowHeight * static_cast<double>(last - first);
  const double height = plotBottom + kAxisHeight;
  const auto x = [&](double value) { return number(m.plotLeft + m.plotWidth * scale.at(value)); };
  html.open("svg",
            {{"viewBox", "0 0 " + number(m.width) + " " + number(height)}, {"role", "img"}, {"aria-label", label}});
  // SVG paints in document order, so the grid must be written before the bars to lie behind them.
  for (const auto& [at, text] : scale.ticks()) {
    const std::string tickX = number(m.plotLeft + m.plotWidth * at);
    html.empty("line",
               {{"class", "grid"}, {"x1", tickX}, {"x2", tickX}, {"y1", number(kTop)}, {"y2", number(plotBottom)}});
    html.element("text", text, {{"class", "tick"}, {"x", tickX}, {"y", number(plotBottom + 11)}});
  }
  html.element("text", chart.unit + (scale.logarithmic() ? " (logarithmic scale)" : ""),
               {{"class", "axis-name"}, {"x", number(m.plotLeft + m.plotWidth / 2)}, {"y", number(plotBottom + 23)}});
  for (std::size_t row = first; row < last; ++row) {
    const Bar& bar = chart.bars[row];
    const double top = kTop + kRowHeight * static_cast<double>(row - first);
    const std::string textY = number(top + kBarHeight - 1);
    // The title of an SVG group is what browsers show as a tooltip, here for the whole row.
    html.open("g").element("title", bar.label + ": " + bar.valueText + (bar.note.empty() ? "" : "; " + bar.note));
    html.element("text", bar.label, {{"class", "label"}, {"x", number(m.labelWidth)}, {"y", textY}});
    // A bar without a value still gets its label, marks and value text.
    if (bar.value) {
      // On a logarithmic axis a positive value can lie exactly at the start and have length 0. The
      // minimum width of 1 below keeps it visible, while zero and negative values get no width.
      const double length = m.plotWidth * scale.at(*bar.value);
      html.empty("rect", {{"class", classOf("bar", bar.kind)},
                          {"x", number(m.plotLeft)},
                          {"y", number(top)},
                          {"width", number(*bar.value > 0.0 ? std::max(length, 1.0) : 0.0)},
                          {"height", number(kBarHeight)}});
    }
    for (const BarMark& mark : bar.marks) {
      html.empty("line", {{"class", classOf("mark", mark.kind)},
                          {"x1", x(mark.value)},
                          {"x2", x(mark.value)},
                          {"y1", number(top - 2)},
                          {"y2", number(top + kBarHeight + 2)}});
    }
    // The value texts share a column right of the plot, so a long bar cannot run into them.
    html.element("text", bar.valueText,
                 {{"class", "value"}, {"x", number(m.plotLeft + m.plotWidth + kGap)}, {"y", textY}});
    html.close();
  }
  html.close();
}

}  // namespace

void writeBarChart(HtmlWriter& html, const BarChart& chart) {
  const Scale scale(chart);
  const Measures measures = measuresOf(chart);
  // A long chart goes into parts on one scale, each short enough for a page of its own.
  const std::size_t parts =
      std::max<std::size_t>(1, (chart.bars.size() + kMostBarsPerDrawing - 1) / kMostBarsPerDrawing);
  for (std::size_t part = 0; part < parts; ++part) {
    const std::string title = parts == 1 ? chart.title
                                         : chart.title + " (" + formatLong(static_cast<std::int64_t>(part + 1)) +
                                               " of " + formatLong(static_cast<std::int64_t>(parts)) + ")";
    // 70 bars make three parts: [0, 32), [32, 64) and [64, 70). A chart without bars still makes
    // one part, with an axis and no rows.
    const std::size_t first = part * kMostBarsPerDrawing;
    const std::size_t last = std::min(chart.bars.size(), first + kMostBarsPerDrawing);
    html.open("figure", {{"class", "chart"}}).element("figcaption", title);
    writeDrawing(html, chart, scale, measures, first, last, title);
    writeLegend(html, chart.legend);
    html.close();
  }
}

}  // namespace tavlo::report
