#pragma once

#include <string>

namespace tavlo::test {

// One gzip member holding `bytes`, as zlib writes it (a 10-byte header without optional
// fields); with `bgzfExtra` it carries a BGZF-style "BC" extra field.
std::string gzipMember(const std::string& bytes, bool bgzfExtra = false);

}  // namespace tavlo::test
