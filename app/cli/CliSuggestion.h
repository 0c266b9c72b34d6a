#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo::cli {

// The name among `names` that `word` most likely misspells, for a "did you mean" hint: the
// nearest one, ignoring case, a letter added, dropped, changed or two swapped counting as one
// step. A name is suggested only within two steps and within a third of its length, so that a
// short name is not offered for any short word; nothing when no name is that near. Of names
// equally near, the first.
std::optional<std::string> closestName(std::string_view word, const std::vector<std::string>& names);

// " (did you mean 'NAME'?)" for the closestName of `word`, or nothing, to end a usage error
// about an unknown command or option.
std::string didYouMean(std::string_view word, const std::vector<std::string>& names);

}  // namespace tavlo::cli
