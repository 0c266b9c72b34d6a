/*
 * Compares a pair's two read names; under slashSuffix, "a/1" agrees with "a/2", but "a/2" with
 * "a/1" does not.
 */
#include "scan/ReadNames.h"

namespace tavlo {

bool readNamesAgree(std::string_view read1Name, std::string_view read2Name, ReadNameRule rule) {
  if (read1Name == read2Name) return true;
  if (rule != ReadNameRule::slashSuffix) return false;
  return read1Name.ends_with("/1") && read2Name.ends_with("/2") &&
         read1Name.substr(0, read1Name.size() - 2) == read2Name.substr(0, read2Name.size() - 2);
}

}  // namespace tavlo
