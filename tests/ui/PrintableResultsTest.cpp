/*
 * Checks the HTML made for printing the selected patients: their order, their headings, the
 * escaping of their texts and the colours of their calls. The page is searched for fragments, so
 * other markup around them may change.
 */
#include "ui/PrintableResults.h"

#include <gtest/gtest.h>

#include "support/RecordBuilder.h"

namespace tavlo {
namespace {

using test::RecordBuilder;

TEST(PrintableResults, PrintsTheSelectedPatientsInListOrderWithEscapedTextsAndTheirColours) {
  auto second = RecordBuilder("2")
                    .germlineDNA("BIM", "wt/mut")
                    .somaticDNA("EGFR <ex19>", "Positive", "12.5%", "0.001")
                    .germlineRNA("OAZ1", "RNA degraded", "3")
                    .somaticRNA("ALK", "Not Detected")
                    .build();
  // The heading puts the sheet's name before the ID in brackets, and the "&" has to come out as
  // "&amp;".
  second->sample = SampleIdentity{"S&2", "Second", ""};
  const std::vector<SummaryForEachPatientPtr> patients = {RecordBuilder("1").build(), second,
                                                          RecordBuilder("3").build()};
  // The selection holds positions counted from 0, given backwards here: 2 and 1 are patients 3 and
  // 2, yet patient 2 must come first.
  const std::string html = printableResultsHtml(patients, {2, 1});
  const std::size_t two = html.find("<h2>Patient 2 — Second (S&amp;2)</h2>");
  const std::size_t three = html.find("<h2>Patient 3 — P3</h2>");
  ASSERT_NE(two, std::string::npos) << html;
  ASSERT_NE(three, std::string::npos) << html;
  EXPECT_LT(two, three);
  EXPECT_EQ(html.find("Patient 1 "), std::string::npos);
  EXPECT_NE(html.find("<td style=\"color:#000000\">EGFR &lt;ex19&gt;</td><td style=\"color:#ff0000\">Positive</td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td style=\"color:#0000ff\">Not Detected</td>"), std::string::npos);
  // Germline DNA keeps the table's colour, as in the window.
  EXPECT_NE(html.find("<td>BIM</td><td>wt/mut</td>"), std::string::npos);
  // A position beyond the list is passed over, which leaves a page with an empty body.
  EXPECT_EQ(printableResultsHtml(patients, {7}), "<html><body>\n</body></html>\n");
}

}  // namespace
}  // namespace tavlo
