/*
 * Checks the numbers that the somatic DNA statistics take from the catalogue and words a warning
 * for each one out of range. catalogueRangeWarnings walks the domains and entries in order and
 * checkField tests one number, so the warnings follow the catalogue's order. Nothing in the
 * catalogue is changed.
 */
#include "calling/CatalogueRanges.h"

#include <charconv>
#include <string_view>

#include "calling/Vocabulary.h"

namespace tavlo {
namespace {

// The shortest text that reads back as the number, whatever the locale: 0.001, 1e-300, nan.
std::string numberText(double value) {
  // The shortest form of a double fits easily in 64 characters, so the result needs no error
  // check.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// With zeroAllowed a value of 0 passes, without it 0 is reported; 1 is reported either way.
void checkField(const MutDomain& domain, const Mutation& entry, std::string_view field, double value,
                bool zeroAllowed, std::vector<std::string>& warnings) {
  // Written so that a NaN fails the test.
  const bool inRange = (zeroAllowed ? value >= 0.0 : value > 0.0) && value < 1.0;
  if (inRange) return;
  warnings.push_back("The catalogue entry " + entry.name + " of domain " + domain.name + " has the " +
                     std::string(field) + " " + numberText(value) + "; the statistics need a value " +
                     (zeroAllowed ? "from 0 up to below 1" : "above 0 and below 1") + ".\n");
}

}  // namespace

std::vector<std::string> catalogueRangeWarnings(const MutDomainList& catalogue) {
  std::vector<std::string> warnings;
  for (const MutDomainPtr& domain : catalogue) {
    if (domain->type != vocabulary::kTypeSomaticDNA) continue;
    // A domain with no entry or just one is passed over without a warning.
    for (std::size_t i = 1; i < domain->mutationMutAr.size(); ++i) {
      const Mutation& entry = *domain->mutationMutAr[i];
      checkField(*domain, entry, "background frequency", entry.referenceFrequencyOfTheMutantReads, true, warnings);
      checkField(*domain, entry, "false-positive rate", entry.allowableFalsePositiveRate, false, warnings);
      checkField(*domain, entry, "false-negative rate", entry.allowableFalseNegativeRate, false, warnings);
    }
  }
  return warnings;
}

}  // namespace tavlo
