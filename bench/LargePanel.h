#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavlo::demo {

// Shares of a generated panel, fixed so that a panel of any size mixes its kinds alike.
struct LargePanelShares {
  double presentLoci = 0.15;  // domains whose normal core is cut from an amplicon, so reads carry it
  // At most one such domain per this many amplicon bases, as loci lie on a real panel's
  // targets: a read then carries a few cores, not dozens, however large the panel.
  std::size_t basesPerPresentLocus = 50;
  double codedLoci = 0.10;    // domains whose cores hold one or two ambiguity codes
  double stopDomains = 0.25;  // domains marked StopSearchIfMatched
};

// A catalogue text of `entries` entries in domains of one normal entry and up to three mutants,
// as a hot-spot panel lists them: the normal core (24 to 50 bases) cut from one of `amplicons`
// at a random place, or random bases that no read carries; the mutants the normal core with a
// substitution, a deletion or an insertion in its middle, which reads seldom carry; some cores
// with ambiguity codes that stand for the bases they replace, so a coded core cut from an
// amplicon is still carried; the strands R1R2, R1 or R2 entry by entry, and some domains that
// stop the search. Entry names are unique; `firstDomainNo` numbers the first domain, so that a
// panel can follow another. The same arguments give the same text; it ends with //EntryEnds.
std::string makeLargePanel(std::size_t entries, const std::vector<std::string>& amplicons, std::uint64_t seed,
                           std::size_t firstDomainNo = 0, const LargePanelShares& shares = {});

}  // namespace tavlo::demo
