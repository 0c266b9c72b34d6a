/*
 * Draws small charts through writeBarChart and searches the SVG that comes back for axis labels,
 * parts, escaped texts and mark positions. A test builds a BarChart, drawn() renders it into an
 * HtmlWriter of its own, and the finished string is compared or searched. The expectations are
 * literal markup, so attribute order and the number of decimals are part of what is checked.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "report/BarChart.h"

namespace tavlo::report {
namespace {

// The search goes on one character after the last hit, so overlapping hits count as well.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string drawn(const BarChart& chart) {
  HtmlWriter html;
  writeBarChart(html, chart);
  return html.finish();
}

// No axis end is given and the last field allows a logarithmic axis, so the counts alone decide
// the scale; the percentages case below overrides both fields.
BarChart countsChart(const std::vector<double>& counts) {
  BarChart chart{"Read pairs", "read pairs", {}, {}, std::nullopt, true};
  for (std::size_t i = 0; i < counts.size(); ++i)
    chart.bars.push_back({"entry " + std::to_string(i), counts[i], std::to_string(counts[i]), "", {}, ""});
  return chart;
}

std::vector<std::string> tickTexts(const std::string& svg) {
  std::vector<std::string> ticks;
  const std::string open = "<text class=\"tick\"";
  for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
    // A label lies between the end of its opening tag and the next '<'; labels are returned in
    // document order, with entities left undecoded.
    const std::size_t start = svg.find('>', at) + 1;
    ticks.push_back(svg.substr(start, svg.find('<', start) - start));
  }
  return ticks;
}

TEST(BarChart, CountsThatSpanDecadesGetALogarithmicAxis) {
  const std::string wide = drawn(countsChart({0, 3, 450, 2400, 25000}));
  EXPECT_NE(wide.find("read pairs (logarithmic scale)"), std::string::npos);
  EXPECT_EQ(tickTexts(wide), (std::vector<std::string>{"1", "10", "100", "1k", "10k", "100k"}));
  // The bar of 0 has no length; the smallest count still shows.
  EXPECT_NE(wide.find("y=\"4.0\" width=\"0.0\""), std::string::npos) << wide;
  // The count of 3 is the second bar, at y 19.0. Both y values in this test depend on the row
  // height and must change with it.
  EXPECT_EQ(wide.find("y=\"19.0\" width=\"0.0\""), std::string::npos) << wide;

  // From 120 to 3000 is a factor of 25, and the axis stays linear and starts at 0.
  const std::string narrow = drawn(countsChart({120, 450, 2400, 3000}));
  EXPECT_EQ(narrow.find("logarithmic"), std::string::npos);
  EXPECT_EQ(tickTexts(narrow), (std::vector<std::string>{"0", "1000", "2000", "3000"}));

  // 0.5 to 99 is a factor of 198, wider than the linear chart above, so it is the cleared flag
  // that rules out a logarithmic axis here. The axis end of 100 fixes the last tick.
  BarChart percentages = countsChart({0.5, 63.3, 99.0});
  percentages.axisEnd = 100.0;
  percentages.logarithmicWhereValuesSpanDecades = false;
  EXPECT_EQ(tickTexts(drawn(percentages)), (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
}

TEST(BarChart, ALongChartIsDrawnInPartsOnOneScale) {
  // Only the last of the 70 bars is large. A scale chosen for each part alone would give the first
  // two parts a shorter axis than 10k, the power of ten above 5000.
  std::vector<double> counts(70, 10.0);
  counts.back() = 5000.0;
  const std::string svg = drawn(countsChart(counts));
  EXPECT_EQ(occurrences(svg, "<svg "), 3u);
  EXPECT_NE(svg.find("<figcaption>Read pairs (1 of 3)</figcaption>"), std::string::npos);
  EXPECT_NE(svg.find("<figcaption>Read pairs (3 of 3)</figcaption>"), std::string::npos);
  // Every part has the axis of the largest count, which only the last part holds.
  EXPECT_EQ(occurrences(svg, ">10k</text>"), 3u);
  // One group for each bar: the split neither drops a bar nor draws one twice.
  EXPECT_EQ(occurrences(svg, "<g>"), 70u);
}

TEST(BarChart, MarksAndTextsOfABarAreDrawnAndEscaped) {
  BarChart chart{"Ratios <&>", "%", {}, {{"false-positive", "Positive at or above"}}, 20.0, false};
  chart.bars.push_back({"Gene<A>", 10.0, "Positive, 10.0%", "status-red", {{5.0, "false-positive"}}, "from 5.0%"});
  chart.bars.push_back({"GeneB", std::nullopt, "ND *1: 40 informative reads", "", {}, ""});
  const std::string svg = drawn(chart);
  EXPECT_NE(svg.find("<title>Gene&lt;A&gt;: Positive, 10.0%; from 5.0%</title>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("aria-label=\"Ratios &lt;&amp;&gt;\""), std::string::npos);
  EXPECT_EQ(occurrences(svg, "<rect "), 1u) << "no bar for a value that does not exist";
  EXPECT_NE(svg.find("<rect class=\"bar status-red\""), std::string::npos);
  // The mark of 5 lies half-way along the bar of 10.
  std::smatch bar;
  // Both matches point into svg, so that string must stay alive and unchanged until their groups
  // have been read.
  std::smatch mark;
  ASSERT_TRUE(std::regex_search(svg, bar, std::regex("<rect [^>]* x=\"([0-9.]+)\" [^>]*width=\"([0-9.]+)\"")));
  ASSERT_TRUE(std::regex_search(svg, mark, std::regex("<line class=\"mark false-positive\" x1=\"([0-9.]+)\"")));
  // The bar starts at x and its width stands for 10, so 5 lies at x plus half the width. The
  // tolerance covers the rounding of printed coordinates.
  EXPECT_NEAR(std::stod(mark[1]), std::stod(bar[1]) + std::stod(bar[2]) / 2, 0.1) << svg;
  EXPECT_NE(svg.find("<li><span class=\"key false-positive\"></span>Positive at or above</li>"), std::string::npos);
}

}  // namespace
}  // namespace tavlo::report
