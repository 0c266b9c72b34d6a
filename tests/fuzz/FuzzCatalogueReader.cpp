#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "MatcherAgreement.h"
#include "catalogue/CatalogueReader.h"
#include "scan/ReadMatcher.h"
#include "support/TempDir.h"

// Any bytes go to the catalogue reader as a catalogue file. It must refuse them with a reason
// or accept them; the same lines with every line end written as LF, as CRLF or as CR (and as
// they came) must give the same catalogue or the same refusal; and an accepted catalogue must
// count alike in the indexed and the reference matcher, on reads made from its own entries.

namespace {

using namespace tavlo;

// Every line end as the line reader takes it (CRLF, a lone CR, a lone LF) written as `end`.
std::string withLineEnds(std::string_view text, std::string_view end) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += end;
    } else if (text[i] == '\n') {
      out += end;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool sameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameEntry(const Mutation& a, const Mutation& b) {
  return a.name == b.name && sameNumber(a.referenceFrequencyOfTheMutantReads, b.referenceFrequencyOfTheMutantReads) &&
         sameNumber(a.allowableFalsePositiveRate, b.allowableFalsePositiveRate) &&
         sameNumber(a.allowableFalseNegativeRate, b.allowableFalseNegativeRate) &&
         a.minimumRequiredNumberOfInformativeReads == b.minimumRequiredNumberOfInformativeReads && a.seq == b.seq &&
         a.seqContainsWildCard == b.seqContainsWildCard && a.coreSeq == b.coreSeq &&
         a.coreSeqContainsWildCard == b.coreSeqContainsWildCard && a.before10bp == b.before10bp &&
         a.after10bp == b.after10bp && a.strandRequiredToRead == b.strandRequiredToRead;
}

bool sameCatalogue(const MutDomainList& a, const MutDomainList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t d = 0; d < a.size(); ++d) {
    const MutDomain& x = *a[d];
    const MutDomain& y = *b[d];
    if (x.name != y.name || x.type != y.type || x.canStopSearchIfMatched != y.canStopSearchIfMatched ||
        x.mutationMutAr.size() != y.mutationMutAr.size())
      return false;
    for (std::size_t e = 0; e < x.mutationMutAr.size(); ++e)
      if (!sameEntry(*x.mutationMutAr[e], *y.mutationMutAr[e])) return false;
  }
  return true;
}

struct Outcome {
  bool accepted = false;
  MutDomainList catalogue;
  std::string message;
};

Outcome readCatalogue(const std::filesystem::path& path, std::string_view bytes) {
  test::writeFile(path, bytes);
  Outcome outcome;
  outcome.accepted = setUpMutDomainsMutAr(path, outcome.catalogue, outcome.message);
  if (!outcome.accepted && outcome.message.empty()) __builtin_trap();  // a refusal without a reason
  return outcome;
}

// Reads a sequencer could give for the catalogue: each entry's sequence and core, as read 1
// and, reverse complemented, as read 2, with good and with poor qualities.
void matchReadsOfTheEntries(const MutDomainList& catalogue) {
  std::vector<std::string> reads;
  for (const MutDomainPtr& domain : catalogue)
    for (const MutationPtr& entry : domain->mutationMutAr) {
      reads.push_back(entry->seq);
      reads.push_back(entry->coreSeq);
    }
  constexpr std::size_t kMostReads = 400;  // a catalogue of 64 KiB holds no more than that many worth trying
  if (reads.size() > kMostReads) reads.resize(kMostReads);
  fuzz::MatcherAgreement matchers(catalogue);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const std::string& r1 = reads[i];
    std::string r2 = reads[(i * 7 + 3) % reads.size()];
    reverseComplementSeq(r2);
    const std::string good1(r1.size(), 'I');
    const std::string good2(r2.size(), 'I');
    std::string poor1 = good1;
    if (!poor1.empty()) poor1[poor1.size() / 2] = '#';
    matchers.matchPair({r1, good1, r2, good2});
    matchers.matchPair({r1, poor1, r1, good1});
    matchers.matchPair({r2, good2, r1, good1});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const test::TempDir folder("tavlo-fuzz-catalogue");
  const std::filesystem::path path = folder / "catalogue.txt";
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const Outcome asGiven = readCatalogue(path, input);
  for (std::string_view end : {"\n", "\r\n", "\r"}) {
    const Outcome form = readCatalogue(path, withLineEnds(input, end));
    if (form.accepted != asGiven.accepted) __builtin_trap();
    if (!form.accepted && form.message != asGiven.message) __builtin_trap();
    if (form.accepted && !sameCatalogue(form.catalogue, asGiven.catalogue)) __builtin_trap();
  }
  if (asGiven.accepted) matchReadsOfTheEntries(asGiven.catalogue);
  return 0;
}
