/*
 * Compares two graphs of analysis results, reporting differences through googletest, in two
 * passes. The first goes down from records to domains, entries and rows and compares values; the
 * second walks both graphs in the same order with an IdentityTrail each and compares how objects
 * are shared, which values alone cannot show. shareAnyObject() asks the opposite question, whether
 * two sets of records have an object in common, and works on addresses alone.
 */
#include "support/ResultRecordsMatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

namespace tavlo::test {

namespace {

// Numbers every object in the order first met, so that two graphs of the same shape give the
// same numbers exactly when they share the same way.
class IdentityTrail {
 public:
  void visit(const void* object) {
    // The map's size before insertion is the next free number, and an address met before keeps its
    // old one. Visiting A, B, A gives 0, 1, 0, as does X, Y, X in another graph, while X, Y, Z
    // gives 0, 1, 2.
    auto [found, inserted] = m_numbers.try_emplace(object, m_numbers.size());
    m_trail.push_back(found->second);
  }
  const std::vector<std::size_t>& trail() const { return m_trail; }

  // Entries are recorded again each time their domain comes up, so the trail also shows which
  // domain holds a shared entry.
  void visitDomains(const MutDomainList& domains) {
    for (const MutDomainPtr& domain : domains) {
      visit(domain.get());
      for (const MutationPtr& entry : domain->mutationMutAr) visit(entry.get());
    }
  }
  template <class Rows>
  void visitRows(const Rows& rows) {
    for (const auto& row : rows) {
      visit(row.get());
      // The row's domain gets the number it had in the record's domain list if it is the same
      // object, and a new one if it is a copy.
      visit(row->mutDomain.get());
    }
  }
  void visitRecords(const std::vector<SummaryForEachPatientPtr>& records) {
    for (const SummaryForEachPatientPtr& record : records) {
      visit(record.get());
      visitDomains(record->mutDomains);
      visitRows(record->germlineDNAResultMutAr);
      visitRows(record->somaticDNAResultMutAr);
      visitRows(record->germlineRNAResultMutAr);
      visitRows(record->somaticRNAResultMutAr);
    }
  }

 private:
  // Addresses serve as keys without owning the objects, so the graph must stay alive while its
  // trail is built, or a reused address would pass for a shared object.
  std::unordered_map<const void*, std::size_t> m_numbers;
  std::vector<std::size_t> m_trail;
};

void expectSameEntry(const Mutation& e, const Mutation& a) {
  EXPECT_EQ(e.name, a.name);
  EXPECT_EQ(e.referenceFrequencyOfTheMutantReads, a.referenceFrequencyOfTheMutantReads);
  EXPECT_EQ(e.allowableFalsePositiveRate, a.allowableFalsePositiveRate);
  EXPECT_EQ(e.allowableFalseNegativeRate, a.allowableFalseNegativeRate);
  EXPECT_EQ(e.minimumRequiredNumberOfInformativeReads, a.minimumRequiredNumberOfInformativeReads);
  EXPECT_EQ(e.seq, a.seq);
  EXPECT_EQ(e.seqContainsWildCard, a.seqContainsWildCard);
  EXPECT_EQ(e.coreSeq, a.coreSeq);
  EXPECT_EQ(e.coreSeqContainsWildCard, a.coreSeqContainsWildCard);
  EXPECT_EQ(e.before10bp, a.before10bp);
  EXPECT_EQ(e.after10bp, a.after10bp);
  EXPECT_EQ(e.strandRequiredToRead, a.strandRequiredToRead);
  EXPECT_EQ(e.match, a.match);
  EXPECT_EQ(e.qualityFailedPairs, a.qualityFailedPairs);
  EXPECT_EQ(e.posNegDetectedOrAlleleType, a.posNegDetectedOrAlleleType);
  EXPECT_EQ(e.mutantCellRatio, a.mutantCellRatio);
  EXPECT_EQ(e.comment, a.comment);
  // The C-string accessors of the actual entry are held to the expected texts separately from the
  // fields they belong to.
  EXPECT_STREQ(e.seq.c_str(), a.seqC());
  EXPECT_STREQ(e.coreSeq.c_str(), a.coreSeqC());
}

void expectSameDomain(const MutDomain& e, const MutDomain& a) {
  EXPECT_EQ(e.name, a.name);
  EXPECT_EQ(e.type, a.type);
  EXPECT_EQ(e.canStopSearchIfMatched, a.canStopSearchIfMatched);
  EXPECT_EQ(e.totalNumberOfNormalReads, a.totalNumberOfNormalReads);
  EXPECT_EQ(e.totalNumberOfMutantReads, a.totalNumberOfMutantReads);
  // A fatal check leaves this function alone, before the loop could index past the shorter list;
  // the caller carries on with its other comparisons.
  ASSERT_EQ(e.mutationMutAr.size(), a.mutationMutAr.size());
  for (std::size_t i = 0; i < e.mutationMutAr.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    expectSameEntry(*e.mutationMutAr[i], *a.mutationMutAr[i]);
  }
}

void expectDomainLists(const MutDomainList& expected, const MutDomainList& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("domain " + std::to_string(i));
    expectSameDomain(*expected[i], *actual[i]);
  }
}

// Compares what all row kinds have in common, the domain and the patient number, and leaves the
// fields of one kind to `compare`. The expected rows must each have a domain, as it is
// dereferenced without a check.
template <class Rows, class Compare>
void expectRows(const Rows& expected, const Rows& actual, Compare compare) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    ASSERT_NE(actual[i]->mutDomain, nullptr);
    expectSameDomain(*expected[i]->mutDomain, *actual[i]->mutDomain);
    EXPECT_EQ(expected[i]->patientNo, actual[i]->patientNo);
    compare(*expected[i], *actual[i]);
  }
}

}  // namespace

// Compares by value only, so a copied domain passes here even where the expected record shares it;
// expectSameRecords() adds that check.
void expectSameRecordFields(const SummaryForEachPatient& e, const SummaryForEachPatient& a) {
  EXPECT_EQ(e.file1, a.file1);
  EXPECT_EQ(e.file2, a.file2);
  EXPECT_EQ(e.fastqFileDir, a.fastqFileDir);
  EXPECT_EQ(e.patientNo, a.patientNo);
  EXPECT_EQ(e.totalNumberOfReads, a.totalNumberOfReads);
  EXPECT_EQ(e.readsFailedToBeMapped, a.readsFailedToBeMapped);
  EXPECT_EQ(e.readsMapped, a.readsMapped);
  EXPECT_EQ(e.hasQualityFigures, a.hasQualityFigures);
  EXPECT_EQ(e.read1Quality, a.read1Quality);
  EXPECT_EQ(e.read2Quality, a.read2Quality);
  EXPECT_EQ(e.sample, a.sample);
  expectDomainLists(e.mutDomains, a.mutDomains);
  expectRows(e.germlineDNAResultMutAr, a.germlineDNAResultMutAr, [](const auto& x, const auto& y) {
    EXPECT_EQ(x.areaSearched, y.areaSearched);
    EXPECT_EQ(x.allelicType, y.allelicType);
  });
  expectRows(e.somaticDNAResultMutAr, a.somaticDNAResultMutAr, [](const auto& x, const auto& y) {
    EXPECT_EQ(x.areaSearched, y.areaSearched);
    EXPECT_EQ(x.diagnosis, y.diagnosis);
    EXPECT_EQ(x.mutantCellRatio, y.mutantCellRatio);
    EXPECT_EQ(x.comment, y.comment);
  });
  // Both kinds of RNA row have these four fields, so one generic lambda serves the two lists.
  auto rnaFields = [](const auto& x, const auto& y) {
    EXPECT_EQ(x.gene, y.gene);
    EXPECT_EQ(x.diagnosis, y.diagnosis);
    EXPECT_EQ(x.numberOfReads, y.numberOfReads);
    EXPECT_EQ(x.comment, y.comment);
  };
  expectRows(e.germlineRNAResultMutAr, a.germlineRNAResultMutAr, rnaFields);
  expectRows(e.somaticRNAResultMutAr, a.somaticRNAResultMutAr, rnaFields);
}

void expectSameRecords(const std::vector<SummaryForEachPatientPtr>& expected,
                       const std::vector<SummaryForEachPatientPtr>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    expectSameRecordFields(*expected[i], *actual[i]);
  }
  // Each graph needs its own trail because the addresses differ between them. If an entry shared
  // by two domains came back as two equal copies, all fields would match, but the second copy
  // would get a new number and the trails would differ.
  IdentityTrail expectedTrail;
  IdentityTrail actualTrail;
  expectedTrail.visitRecords(expected);
  actualTrail.visitRecords(actual);
  EXPECT_EQ(expectedTrail.trail(), actualTrail.trail()) << "the objects are not shared the same way";
}

// The same two passes for a bare list of domains, without records or rows.
void expectSameDomains(const MutDomainList& expected, const MutDomainList& actual) {
  expectDomainLists(expected, actual);
  IdentityTrail expectedTrail;
  IdentityTrail actualTrail;
  expectedTrail.visitDomains(expected);
  actualTrail.visitDomains(actual);
  EXPECT_EQ(expectedTrail.trail(), actualTrail.trail()) << "the objects are not shared the same way";
}

// Gathers the addresses of each side into a set and stops at the first one found in both; if
// either side is empty the answer is false. Rows must have a domain, since its entries are read.
bool shareAnyObject(const std::vector<SummaryForEachPatientPtr>& a, const std::vector<SummaryForEachPatientPtr>& b) {
  auto objects = [](const std::vector<SummaryForEachPatientPtr>& records) {
    std::set<const void*> all;
    auto domain = [&](const MutDomainPtr& each) {
      all.insert(each.get());
      for (const auto& entry : each->mutationMutAr) all.insert(entry.get());
    };
    auto rows = [&](const auto& list) {
      for (const auto& row : list) {
        all.insert(row.get());
        // Takes the domain's entries as well, so that a domain reached only through a row is
        // covered in full; the set absorbs those already met.
        domain(row->mutDomain);
      }
    };
    for (const auto& record : records) {
      all.insert(record.get());
      for (const auto& each : record->mutDomains) domain(each);
      rows(record->germlineDNAResultMutAr);
      rows(record->somaticDNAResultMutAr);
      rows(record->germlineRNAResultMutAr);
      rows(record->somaticRNAResultMutAr);
    }
    return all;
  };
  std::set<const void*> first = objects(a);
  for (const void* object : objects(b)) {
    if (first.count(object) != 0) return true;
  }
  return false;
}

}  // namespace tavlo::test
