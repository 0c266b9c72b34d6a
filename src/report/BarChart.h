#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/HtmlWriter.h"

namespace tavlo::report {

// A line across a bar: a threshold its value was compared with, drawn in the style `kind` (a
// class of the style sheet) that the chart's legend names.
struct BarMark {
  double value = 0.0;
  std::string_view kind;
};

// One row of a chart: its label, its bar and the text written after it.
struct Bar {
  std::string label;
  std::optional<double> value;  // none: no bar, only the text (a value that does not exist)
  std::string valueText;
  std::string_view kind;  // the bar's class of the style sheet; empty for the plain one
  std::vector<BarMark> marks;
  std::string note;  // said after the value text where the bar is pointed at: what its marks stand for
};

struct LegendItem {
  std::string_view kind;
  std::string text;
};

// A horizontal bar chart with an axis under it.
struct BarChart {
  std::string title;
  std::string unit;  // what the axis counts, "read pairs"
  std::vector<Bar> bars;
  std::vector<LegendItem> legend;
  std::optional<double> axisEnd;  // the axis ends at the largest value or mark otherwise
  // Logarithmic when the positive values span two decades or more, so that a small count
  // beside a large one still shows; a bar of 0 then has no length and says "0".
  bool logarithmicWhereValuesSpanDecades = false;
};

// The chart as a figure holding an inline SVG drawing, sized by its view box so that it
// scales with the page; every text is escaped.
void writeBarChart(HtmlWriter& html, const BarChart& chart);

}  // namespace tavlo::report
