#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "document/ResultDocument.h"
#include "platform/PlainValue.h"

namespace tavlo::cli {

// A document to be merged: where it was read from, made whole, and what it holds.
struct MergeInput {
  std::filesystem::path path;
  ResultDocumentContents contents;
};

// Reads the documents to be merged, in the order given. False, with the reason on standard
// error, when one cannot be read, is one given before (the same file, by another name or a
// link too), or was made with another catalogue than the first: joined, its counts would
// stand under the first one's entries.
[[nodiscard]] bool readMergeInputs(const std::vector<std::string>& paths, std::vector<MergeInput>& inputs);

// How the merged results were made: each document merged, with its own provenance (or, for a
// document saved without one, the SHA-256 of its file), and the merge's own command line and time.
platform::PlainValue mergeProvenance(const std::vector<MergeInput>& inputs, const std::vector<std::string>& commandLine,
                                     std::chrono::system_clock::time_point time);

}  // namespace tavlo::cli
