#pragma once

#include <string>
#include <string_view>

#include "calling/ReportRows.h"

namespace tavlo {

// The colours a result cell's text is drawn in.
enum class TextColour { blue, red, orange, black };

struct RgbColour {
  double red;
  double green;
  double blue;
};

// The named colours: blue (0, 0, 1), red (1, 0, 0), orange (1, 0.5, 0), black (0, 0, 0).
RgbColour rgbOf(TextColour colour);

// The colour of a result text: "Negative", "RNA not degraded" and "Not Detected" blue;
// "Positive" and "RNA degraded" red; "Control Not Working" orange; anything else black.
TextColour textColourForResultText(std::string_view text);

// The text a result table shows in the column with identifier `column` ("0" to "3") of a
// report row; the empty text for a column the table does not have. The window and the HTML
// report show the same cells.
std::string resultCellText(const ReportGermlineDNA& row, std::string_view column);
std::string resultCellText(const ReportSomaticDNA& row, std::string_view column);
std::string resultCellText(const ReportGermlineRNA& row, std::string_view column);
std::string resultCellText(const ReportSomaticRNA& row, std::string_view column);

}  // namespace tavlo
