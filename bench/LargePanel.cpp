/*
 * Builds the text of a synthetic catalogue, domain after domain, from the numbers of one seeded
 * generator. For each domain makeLargePanel takes a normal core, cut from an amplicon or random,
 * may put ambiguity codes into it, and then derives the mutants from that finished core. Edits
 * stay between the first and last 10 bases, so the entries of a domain share their contexts. Every
 * draw advances the same Prng, so adding, dropping or moving one shifts the numbers that later
 * steps get.
 */
#include "LargePanel.h"

#include <algorithm>
#include <string_view>

#include "Prng.h"

namespace tavlo::demo {

namespace {

// Must stay above twice kContextLength: middlePlace draws from 10 to size - 11, which is 10 to 13
// for 24 bases and would be an empty range for 20.
constexpr std::int64_t kShortestCore = 24;
constexpr std::int64_t kLongestCore = 50;
constexpr std::size_t kContextLength = 10;  // the contexts are the core's first and last 10 bases
constexpr std::int64_t kMostMutants = 3;
constexpr std::string_view kThresholds = "0.001 0.01 0.01 500";

char randomBase(Prng& prng) { return "ACGT"[prng.next() % 4]; }

std::string randomBases(Prng& prng, std::size_t length) {
  std::string bases(length, 'A');
  for (char& base : bases) base = randomBase(prng);
  return bases;
}

// A place strictly inside the contexts, so that both stay plain and whole.
std::size_t middlePlace(Prng& prng, const std::string& core) {
  return static_cast<std::size_t>(
      prng.between(kContextLength, static_cast<std::int64_t>(core.size() - kContextLength) - 1));
}

std::string normalCore(Prng& prng, const std::vector<std::string>& amplicons, bool present) {
  const auto length = static_cast<std::size_t>(prng.between(kShortestCore, kLongestCore));
  if (present) {
    // A present domain implies that presentLeft was above 0, so there is at least one amplicon to
    // divide by. An amplicon shorter than the drawn length falls through to random bases.
    const std::string& amplicon = amplicons[prng.next() % amplicons.size()];
    if (amplicon.size() >= length) {
      const auto start = static_cast<std::size_t>(prng.between(0, static_cast<std::int64_t>(amplicon.size() - length)));
      return amplicon.substr(start, length);
    }
  }
  return randomBases(prng, length);
}

// One or two codes, each standing for the base it replaces and for one or two others.
void putCodes(Prng& prng, std::string& core) {
  static constexpr std::string_view kCodesOf[] = {"RWMDHV", "YSMBHV", "RSKBDV", "YWKBDH"};  // A C G T
  for (std::int64_t n = prng.between(1, 2); n > 0; --n) {
    char& base = core[middlePlace(prng, core)];
    const std::size_t index = std::string_view("ACGT").find(base);
    if (index == std::string_view::npos) continue;  // already a code
    base = kCodesOf[index][prng.next() % kCodesOf[index].size()];
  }
}

std::string mutantOf(Prng& prng, const std::string& normal) {
  std::string mutant = normal;
  const std::size_t at = middlePlace(prng, mutant);
  const std::int64_t kind = prng.between(0, 9);
  // Of the ten draws, 0 to 6 substitute, 7 deletes, and 8 and 9 insert.
  if (kind < 7) {  // a substitution
    char base = randomBase(prng);
    while (base == mutant[at]) base = randomBase(prng);
    mutant[at] = base;
  } else if (kind < 8) {  // a deletion of 1 to 3 bases
    // Capped so that the last 10 bases survive: in a 24-base core with at = 13, only 24 - 10 - 13
    // = 1 base may go.
    mutant.erase(
        at, std::min<std::size_t>(static_cast<std::size_t>(prng.between(1, 3)), mutant.size() - kContextLength - at));
  } else {  // an insertion of 1 to 3 bases
    mutant.insert(at, randomBases(prng, static_cast<std::size_t>(prng.between(1, 3))));
  }
  return mutant;
}

std::string_view strandsOf(Prng& prng) {
  const std::int64_t draw = prng.between(0, 19);
  // Out of 20 draws, 13 give R1R2 (65%), 5 give R1 (25%) and 2 give R2 (10%).
  return draw < 13 ? "R1R2" : draw < 18 ? "R1" : "R2";
}

void appendEntry(std::string& out, const std::string& name, const std::string& core, std::string_view strands) {
  out.append(">").append(name).append(" ");
  out.append(core, 0, kContextLength).append(" ");
  out.append(core, core.size() - kContextLength, kContextLength).append(" ");
  out.append(strands).append(" ").append(kThresholds).append("\n");
  out.append(core).append("\n");
}

}  // namespace

std::string makeLargePanel(std::size_t entries, const std::vector<std::string>& amplicons, std::uint64_t seed,
                           std::size_t firstDomainNo, const LargePanelShares& shares) {
  Prng prng(seed);
  std::size_t presentLeft = 0;
  for (const std::string& amplicon : amplicons) presentLeft += amplicon.size();
  // At the default of 50, amplicons of 1,000 bases in all allow 20 present domains. The lower
  // bound of 1 keeps a setting of 0 from dividing by zero.
  presentLeft /= std::max<std::size_t>(shares.basesPerPresentLocus, 1);
  std::string out = "// large panel (synthetic)\n";
  for (std::size_t made = 0, domainNo = firstDomainNo; made < entries; ++domainNo) {
    const std::string domain = "P" + std::to_string(domainNo);
    const bool present = presentLeft > 0 && prng.chance(shares.presentLoci);
    if (present) --presentLeft;
    std::string normal = normalCore(prng, amplicons, present);
    if (prng.chance(shares.codedLoci)) putCodes(prng, normal);
    out.append("*").append(domain).append(" SomaticDNA");
    if (prng.chance(shares.stopDomains)) out.append(" StopSearchIfMatched");
    out.append("\n");
    appendEntry(out, domain + "_normal", normal, strandsOf(prng));
    ++made;
    // The normal entry is counted already, so this cap makes the total exactly `entries`: with 10
    // wanted and 9 made before this domain, it gets no mutants.
    const auto mutants = std::min(static_cast<std::size_t>(prng.between(0, kMostMutants)), entries - made);
    for (std::size_t m = 1; m <= mutants; ++m, ++made)
      appendEntry(out, domain + "_mut" + std::to_string(m), mutantOf(prng, normal), strandsOf(prng));
  }
  out.append("//EntryEnds\n");
  return out;
}

}  // namespace tavlo::demo
