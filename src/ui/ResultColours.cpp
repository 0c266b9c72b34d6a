/*
 * Maps result texts to named colours and named colours to RGB parts, so that tables and printed
 * pages agree on what a text looks like.
 */
#include "ui/ResultColours.h"

#include "calling/Vocabulary.h"

namespace tavlo {
namespace {

namespace v = vocabulary;

}  // namespace

RgbColour rgbOf(TextColour colour) {
  switch (colour) {
    case TextColour::blue: return {0.0, 0.0, 1.0};
    case TextColour::red: return {1.0, 0.0, 0.0};
    case TextColour::orange: return {1.0, 0.5, 0.0};
    case TextColour::black: break;
  }
  return {0.0, 0.0, 0.0};
}

// Compares the whole text exactly, letter case included: "Positive 0.12" is black, so callers pass
// the bare diagnosis.
TextColour textColourForResultText(std::string_view text) {
  if (text == v::kNegative) return TextColour::blue;
  if (text == v::kPositive) return TextColour::red;
  if (text == v::kRnaDegraded) return TextColour::red;
  if (text == v::kRnaNotDegraded) return TextColour::blue;
  if (text == v::kControlNotWorking) return TextColour::orange;
  if (text == v::kNotDetectedDiagnosis) return TextColour::blue;
  return TextColour::black;
}

}  // namespace tavlo
