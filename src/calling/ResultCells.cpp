/*
 * Supplies the text and colour of result cells. Each resultCellText overload picks a field of its
 * row by comparing the column identifier as text, and the two RNA row types share one template
 * because the fields they show have the same names. Colour takes two steps:
 * textColourForResultText maps a result text to a TextColour, and rgbOf turns that into
 * components.
 */
#include "calling/ResultCells.h"

#include "calling/Vocabulary.h"

namespace tavlo {
namespace {

namespace v = vocabulary;

template <typename RnaRow>
std::string rnaCellText(const RnaRow& row, std::string_view column) {
  if (column == "0") return row.gene;
  if (column == "1") return row.diagnosis;
  if (column == "2") return row.numberOfReads;
  if (column == "3") return row.comment;
  return {};
}

}  // namespace

RgbColour rgbOf(TextColour colour) {
  switch (colour) {
    case TextColour::blue: return {0.0, 0.0, 1.0};
    case TextColour::red: return {1.0, 0.0, 0.0};
    case TextColour::orange: return {1.0, 0.5, 0.0};
    case TextColour::black: break;
  }
  // Black breaks out of the switch to reach this return. Without a default label, a compiler can
  // still warn about an enumerator that has no case.
  return {0.0, 0.0, 0.0};
}

TextColour textColourForResultText(std::string_view text) {
  // Each comparison is exact, so a phrase with anything added to it falls through to black.
  if (text == v::kNegative) return TextColour::blue;
  if (text == v::kPositive) return TextColour::red;
  if (text == v::kRnaDegraded) return TextColour::red;
  if (text == v::kRnaNotDegraded) return TextColour::blue;
  if (text == v::kControlNotWorking) return TextColour::orange;
  if (text == v::kNotDetectedDiagnosis) return TextColour::blue;
  return TextColour::black;
}

std::string resultCellText(const ReportGermlineDNA& row, std::string_view column) {
  if (column == "0") return row.areaSearched;
  if (column == "1") return row.allelicType;
  return {};
}

std::string resultCellText(const ReportSomaticDNA& row, std::string_view column) {
  if (column == "0") return row.areaSearched;
  if (column == "1") return row.diagnosis;
  if (column == "2") return row.mutantCellRatio;
  return {};
}

std::string resultCellText(const ReportGermlineRNA& row, std::string_view column) { return rnaCellText(row, column); }
std::string resultCellText(const ReportSomaticRNA& row, std::string_view column) { return rnaCellText(row, column); }

}  // namespace tavlo
