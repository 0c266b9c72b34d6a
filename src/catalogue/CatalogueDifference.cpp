/*
 * Compares two catalogues position by position and stops at the first mismatch, so an early
 * difference hides later ones. Each domain's entries are checked right after its name, before the
 * next domain. Pointers are dereferenced unchecked, so neither list may hold a null.
 */
#include "catalogue/CatalogueDifference.h"

namespace tavlo {

namespace {

std::string countText(std::size_t count) { return std::to_string(count); }

std::string entryDifference(const MutDomain& first, std::string_view firstName, const MutDomain& second,
                            std::string_view secondName) {
  const auto& firstEntries = first.mutationMutAr;
  const auto& secondEntries = second.mutationMutAr;
  if (firstEntries.size() != secondEntries.size()) {
    return "domain " + first.name + " has " + countText(firstEntries.size()) + " entries in " +
           std::string(firstName) + ", " + countText(secondEntries.size()) + " in " + std::string(secondName);
  }
  // Equal sizes, established above, keep the shared index within both lists.
  for (std::size_t i = 0; i < firstEntries.size(); ++i) {
    const Mutation& a = *firstEntries[i];
    const Mutation& b = *secondEntries[i];
    if (a.name != b.name) {
      // Positions in messages count from 1: a mismatch at i = 0 is reported as entry 1.
      return "entry " + countText(i + 1) + " of domain " + first.name + " is " + a.name + " in " +
             std::string(firstName) + ", " + b.name + " in " + std::string(secondName);
    }
    // Equal sequences can still have different cores, because the contexts cut them: ACGTAC with
    // left AC gives ACGT for right GT, but ACGTA for right TA.
    if (a.seq != b.seq || a.coreSeq != b.coreSeq) {
      return "entry " + a.name + " of domain " + first.name + " has another sequence in " + std::string(secondName);
    }
  }
  return {};
}

}  // namespace

std::string catalogueDifference(const MutDomainList& first, std::string_view firstName, const MutDomainList& second,
                                std::string_view secondName) {
  if (first.size() != second.size()) {
    return std::string(firstName) + " has " + countText(first.size()) + " domains, " + std::string(secondName) + " " +
           countText(second.size());
  }
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (first[i]->name != second[i]->name) {
      return "domain " + countText(i + 1) + " is " + first[i]->name + " in " + std::string(firstName) + ", " +
             second[i]->name + " in " + std::string(secondName);
    }
    // An empty result means this pair agrees, so the walk continues.
    if (std::string entries = entryDifference(*first[i], firstName, *second[i], secondName); !entries.empty())
      return entries;
  }
  return {};
}

}  // namespace tavlo
