#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tavlo {

// Where in each text of a pass's table its windows lie. The table holds `stride` windows of
// `keyBases` bases of each text, at the offsets w .. w + stride - 1; any w that keeps them inside
// the text's plain bases finds every occurrence. Texts whose windows are the same (a locus's
// normal and mutant cores, the expansions of a core with codes) crowd one bucket and are each
// compared in full wherever one of them occurs; windows over the bases where they differ keep
// them apart. So each text takes the w whose windows are met least often among all the texts'
// windows, the smallest such w, and 0 where none is met elsewhere.
//
// `plainTexts`: each text's leading plain bases, at least keyBases + stride - 1 of them.
std::vector<std::uint32_t> leastSharedWindowStarts(const std::vector<std::string_view>& plainTexts, int keyBases,
                                                   std::size_t stride);

}  // namespace tavlo
