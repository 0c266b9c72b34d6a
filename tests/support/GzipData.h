#pragma once

#include <cstddef>
#include <string>

namespace tavlo::test {

// One gzip member holding `bytes`, as zlib writes it (a 10-byte header without optional
// fields); with `bgzfExtra` it carries a BGZF-style "BC" extra field, whose block size is the
// member's where it fits (a member of up to 64 KB), else 0.
std::string gzipMember(const std::string& bytes, bool bgzfExtra = false);

// FASTQ-like text of about `size` bytes, varied enough that its deflate data has several blocks
// and does not compress to nothing; the same seed gives the same text.
std::string sampleText(std::size_t size, unsigned seed);

}  // namespace tavlo::test
