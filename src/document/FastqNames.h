#pragma once

#include <string>
#include <string_view>

namespace tavlo {

// The suffix of a gzip-compressed input, and its extension.
inline constexpr std::string_view kGzipSuffix = ".gz";
inline constexpr std::string_view kGzipExtension = kGzipSuffix.substr(1);

// Whether an input of this name is decompressed: its extension is "gz" (lower case).
bool isCompressedName(const std::string& name);

// The read-1 and read-2 names of the pair an opened FASTQ file belongs to.
struct FastqPair {
  std::string file1;  // read-1 name, empty when the opened name is not paired
  std::string file2;  // read-2 name
  bool found = false; // whether the partner lies in the directory
};

// Decides by the name whether the opened file is read 1 ("_R1_") or read 2 ("_R2_"), forms the
// partner's name and looks for it in `dir`, plain or ".gz", preferring the opened file's kind.
FastqPair findFastqPair(const std::string& dir, const std::string& openedName);

// The patient number of a read-1 name: the digits of the last "_S<digits>_" in it; without
// one, what follows the first "_S" up to the next "_" or the end; without any "_S", the name
// up to its first "_R1_" (the whole name when it has none).
std::string patientNoFromRead1Name(const std::string& read1Name);

}  // namespace tavlo
