#pragma once

#include <string_view>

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

}  // namespace tavlo
