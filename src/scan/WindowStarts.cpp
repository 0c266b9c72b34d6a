#include "scan/WindowStarts.h"

#include <utility>

#include "scan/PackedBases.h"

namespace tavlo {

namespace {

// Sorts key << 32 | place by key, 16 bits of it at a time: a large panel has a million windows,
// which std::sort takes several times as long over.
void sortByKey(std::vector<std::uint64_t>& keyAndPlace) {
  std::vector<std::uint64_t> sorted(keyAndPlace.size());
  for (const unsigned shift : {32u, 48u}) {
    std::vector<std::size_t> first(std::size_t{1} << 16, 0);
    for (const std::uint64_t item : keyAndPlace) ++first[item >> shift & 0xFFFF];
    std::size_t next = 0;
    for (std::size_t& slot : first) next += std::exchange(slot, next);
    for (const std::uint64_t item : keyAndPlace) sorted[first[item >> shift & 0xFFFF]++] = item;
    keyAndPlace.swap(sorted);
  }
}

}  // namespace

std::vector<std::uint32_t> leastSharedWindowStarts(const std::vector<std::string_view>& plainTexts, int keyBases,
                                                   std::size_t stride) {
  const auto bases = static_cast<std::size_t>(keyBases);
  // Every window of every text, as its key and its place among all of them.
  std::vector<std::size_t> firstWindow(plainTexts.size() + 1, 0);
  for (std::size_t t = 0; t < plainTexts.size(); ++t)
    firstWindow[t + 1] = firstWindow[t] + plainTexts[t].size() - bases + 1;
  std::vector<std::uint64_t> keyAndPlace(firstWindow.back());
  const unsigned topShift = 2 * (static_cast<unsigned>(keyBases) - 1);
  for (std::size_t t = 0; t < plainTexts.size(); ++t) {
    const std::string_view text = plainTexts[t];
    std::uint32_t key = PackedBases::keyOf(text, keyBases);
    for (std::size_t at = 0;; ++at) {
      keyAndPlace[firstWindow[t] + at] = std::uint64_t{key} << 32 | (firstWindow[t] + at);
      if (at + bases == text.size()) break;
      key = key >> 2 | PackedBases::codeOf(text[at + bases]) << topShift;
    }
  }
  // How often each window's key is met: the length of its run once sorted.
  sortByKey(keyAndPlace);
  std::vector<std::uint32_t> met(keyAndPlace.size());
  for (std::size_t run = 0; run < keyAndPlace.size();) {
    std::size_t end = run + 1;
    while (end < keyAndPlace.size() && keyAndPlace[end] >> 32 == keyAndPlace[run] >> 32) ++end;
    for (std::size_t k = run; k < end; ++k)
      met[static_cast<std::uint32_t>(keyAndPlace[k])] = static_cast<std::uint32_t>(end - run);
    run = end;
  }
  std::vector<std::uint32_t> starts(plainTexts.size(), 0);
  for (std::size_t t = 0; t < plainTexts.size(); ++t) {
    const std::uint32_t* const windows = met.data() + firstWindow[t];
    const std::size_t lastStart = plainTexts[t].size() - bases - (stride - 1);
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < stride; ++k) sum += windows[k];
    std::uint64_t least = sum;
    for (std::size_t w = 1; w <= lastStart && least > stride; ++w) {
      sum += windows[w + stride - 1];
      sum -= windows[w - 1];
      if (sum < least) {
        least = sum;
        starts[t] = static_cast<std::uint32_t>(w);
      }
    }
  }
  return starts;
}

}  // namespace tavlo
