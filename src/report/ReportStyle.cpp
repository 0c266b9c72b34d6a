/*
 * Joins a fixed block of CSS with colour rules generated from the window's TextColour values, and
 * names the classes that select those rules. statusClass turns a result text into a TextColour and
 * then into a class name, while reportStyleSheet writes the rules for the same names. The two must
 * agree on the spellings and on the set of colours, because an element whose class has no rule is
 * shown without its colour and nothing reports it.
 */
#include "calling/ResultCells.h"
#include "platform/NumberFormat.h"
#include "report/ReportSections.h"

namespace tavlo::report {

namespace {

// The layout: compact enough that a patient fits one A4 page; on paper every patient starts a
// page of its own, no row or chart is split between pages, and the status colours are printed
// as they are (their texts say the same for a grey print).
constexpr std::string_view kLayout = R"css(
@page { size: A4; margin: 11mm 10mm; }
html { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 10pt; color: #111; }
body { margin: 0 auto; max-width: 1150px; padding: 12px 18px; }
h1 { font-size: 15pt; margin: 0 0 6px; }
h2 { font-size: 12.5pt; margin: 14px 0 4px; border-bottom: 2px solid #444; }
h3 { font-size: 10.5pt; margin: 10px 0 3px; }
p { margin: 3px 0; }
table { border-collapse: collapse; margin: 2px 0 6px; }
caption { text-align: left; font-weight: bold; padding: 2px 0; }
th, td { border-bottom: 1px solid #ccc; padding: 1px 6px; text-align: left; vertical-align: top; }
h2, .name, .call, .messages li { overflow-wrap: anywhere; }
th { background: #eee; font-weight: 600; }
.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.unknown { color: #666; font-style: italic; }
.path, .digest { font-family: "DejaVu Sans Mono", monospace; font-size: 0.9em; overflow-wrap: anywhere; }
dl.identity { display: grid; grid-template-columns: max-content 1fr; gap: 1px 12px; margin: 4px 0; }
dl.identity dt { font-weight: 600; }
dl.identity dd { margin: 0; overflow-wrap: anywhere; }
.call { display: inline-block; border: 1px solid currentColor; border-radius: 3px; padding: 0 4px; margin: 1px 2px 1px 0; }
.status-red { font-weight: bold; }
.failed td { background: #fff1e6; }
.messages { margin: 0; padding-left: 16px; }
.notes { background: #fffbe0; border: 1px solid #e0d070; padding: 3px 8px; }
.columns { display: grid; grid-template-columns: 1fr 1fr; gap: 0 18px; align-items: start; }
.columns > * { min-width: 0; }
tr.domain td { background: #f4f4f4; font-weight: 600; }
figure.chart { margin: 4px 0 8px; break-inside: avoid; }
figure.chart figcaption { font-weight: bold; }
figure.chart svg { display: block; width: 100%; height: auto; }
svg text { font-size: 10px; fill: #111; }
svg text.label { text-anchor: end; }
svg text.tick, svg text.axis-name { text-anchor: middle; fill: #444; }
svg .grid { stroke: #ddd; stroke-width: 1; }
svg .bar { fill: #5b7fb0; }
svg .mark { stroke-width: 2; }
svg .mark.false-negative { stroke: #333; stroke-dasharray: 2 2; }
svg .mark.false-positive { stroke: #333; }
.legend { list-style: none; padding: 0; margin: 0; font-size: 0.9em; }
.legend li { display: inline-block; margin-right: 14px; }
.key { display: inline-block; width: 14px; height: 8px; margin-right: 4px; vertical-align: middle; background: #5b7fb0; }
.key.false-negative { height: 0; border-top: 2px dashed #333; background: none; }
.key.false-positive { height: 0; border-top: 2px solid #333; background: none; }
section.patient { break-before: page; }
@media print {
  html { font-size: 7.5pt; print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  body { max-width: none; padding: 0; }
  h2 { margin-top: 0; }
  tr, figure, dl, li { break-inside: avoid; }
  thead { display: table-header-group; }
}
)css";

// Channels are fractions of full intensity. Adding 0.5 before the cast, which cuts off decimals,
// rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255, so
// full intensity stays within the CSS range.
std::string cssColour(TextColour colour) {
  const RgbColour rgb = rgbOf(colour);
  const auto channel = [](double value) { return formatLong(static_cast<std::int64_t>(value * 255.0 + 0.5)); };
  return "rgb(" + channel(rgb.red) + ", " + channel(rgb.green) + ", " + channel(rgb.blue) + ")";
}

}  // namespace

// The generated rules follow the layout, so a status colour also wins over a layout rule of equal
// specificity, such as the grey of .unknown.
std::string reportStyleSheet() {
  // The window's own colours; a bar of a call takes its text's colour.
  std::string css(kLayout);
  // Black is left out because statusClass gives it no class: such text keeps the colour it
  // inherits. A colour added here needs its case in statusClass too.
  for (const auto& [name, colour] : {std::pair{"red", TextColour::red}, std::pair{"blue", TextColour::blue},
                                     std::pair{"orange", TextColour::orange}}) {
    const std::string value = cssColour(colour);
    // The frame of a .call is drawn in currentColor, so this one rule colours both the text and
    // its border.
    css += ".status-" + std::string(name) + " { color: " + value + "; }\n";
    // A bar is an SVG shape, painted by fill; a legend key is an HTML box, painted by background.
    // One rule sets both and each element uses the property that applies to it. Its two classes
    // make it more specific than the plain .bar and .key rules, whose blue it replaces.
    css += "svg .bar.status-" + std::string(name) + ", .key.status-" + std::string(name) + " { fill: " + value +
           "; background: " + value + "; }\n";
  }
  return css;
}

// The names returned are string literals, so the view stays valid whatever becomes of resultText.
std::string_view statusClass(std::string_view resultText) {
  switch (textColourForResultText(resultText)) {
    case TextColour::red: return "status-red";
    case TextColour::blue: return "status-blue";
    case TextColour::orange: return "status-orange";
    case TextColour::black: break;
  }
  return {};
}

}  // namespace tavlo::report
