/*
 * Checks two ways of copying domains: copyWithZone gives a new domain that shares its entries with
 * the original, while copyThroughArchive gives domains and entries that are all objects of their
 * own. Both tests start from the list that twoDomains builds. They tell sharing from copying by
 * changing an entry on one side and looking at it from the other.
 */
#include "catalogue/MutDomain.h"

#include <gtest/gtest.h>

#include "calling/ResultArchiveCoding.h"

namespace tavlo {
namespace {

// Builds domains A and B with the entries A0, A1, B0 and B1, which differ in nothing but their
// names.
MutDomainList twoDomains() {
  MutDomainList domains;
  for (const char* name : {"A", "B"}) {
    auto domain = std::make_shared<MutDomain>();
    domain->name = name;
    domain->type = "SomaticDNA";
    domain->canStopSearchIfMatched = true;
    domain->totalNumberOfNormalReads = 40;
    domain->totalNumberOfMutantReads = 8;
    for (int i = 0; i < 2; ++i) {
      auto entry = std::make_shared<Mutation>();
      entry->name = std::string(name) + std::to_string(i);
      entry->referenceFrequencyOfTheMutantReads = 0.001;
      entry->allowableFalsePositiveRate = 0.01;
      entry->allowableFalseNegativeRate = 0.05;
      entry->minimumRequiredNumberOfInformativeReads = 500;
      // Plain bases only, so a wild-card flag recomputed from this sequence would come out false.
      entry->seq = "AACCGGTT";
      entry->coreSeq = "CCGG";
      entry->seqContainsWildCard = true;  // carried over as set, not recomputed
      entry->strandRequiredToRead = "R1R2";
      entry->posNegDetectedOrAlleleType = "Positive";
      entry->mutantCellRatio = "10.0%";
      entry->comment = "c";
      domain->mutationMutAr.push_back(entry);
    }
    domains.push_back(domain);
  }
  return domains;
}

TEST(MutDomain, CopyWithZoneSharesTheEntries) {
  const MutDomainPtr domain = twoDomains()[0];
  const MutDomainPtr copy = domain->copyWithZone();
  EXPECT_NE(copy, domain);
  EXPECT_EQ(copy->name, "A");
  EXPECT_TRUE(copy->canStopSearchIfMatched);
  EXPECT_EQ(copy->totalNumberOfMutantReads, 8);
  ASSERT_EQ(copy->mutationMutAr.size(), 2u);
  // Written through the original after the copy was made, so the copy shows 7 only if both hold
  // the same entry.
  domain->mutationMutAr[1]->match = 7;
  EXPECT_EQ(copy->mutationMutAr[1]->match, 7);
}

TEST(MutDomain, ACopyThroughTheArchiveSharesNoDomainAndNoEntry) {
  const MutDomainList domains = twoDomains();
  const MutDomainList copy = copyThroughArchive(domains);
  ASSERT_EQ(copy.size(), domains.size());
  for (std::size_t d = 0; d < domains.size(); ++d) {
    EXPECT_NE(copy[d], domains[d]);
    // Fatal on a difference, because the loop below uses the same index for both lists.
    ASSERT_EQ(copy[d]->mutationMutAr.size(), domains[d]->mutationMutAr.size());
    for (std::size_t e = 0; e < domains[d]->mutationMutAr.size(); ++e) {
      const Mutation& original = *domains[d]->mutationMutAr[e];
      Mutation& entry = *copy[d]->mutationMutAr[e];
      EXPECT_NE(&entry, &original);
      EXPECT_EQ(entry.name, original.name);
      EXPECT_EQ(entry.referenceFrequencyOfTheMutantReads, 0.001);
      EXPECT_EQ(entry.allowableFalseNegativeRate, 0.05);
      EXPECT_EQ(entry.minimumRequiredNumberOfInformativeReads, 500);
      EXPECT_TRUE(entry.seqContainsWildCard);
      EXPECT_EQ(entry.mutantCellRatio, "10.0%");
      // Compares the characters, while the check after it compares the addresses.
      EXPECT_STREQ(entry.coreSeqC(), "CCGG");
      EXPECT_NE(entry.coreSeqC(), original.coreSeqC());  // its own bytes, not the original's
      // Changes the copy and then looks at the original, whose match and coreSeq would change as
      // well if the entry were shared.
      entry.match = 5;
      entry.coreSeq = "TTTT";
      EXPECT_EQ(original.match, 0);
      EXPECT_STREQ(original.coreSeqC(), "CCGG");
    }
  }
}

}  // namespace
}  // namespace tavlo
