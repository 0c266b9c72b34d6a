#pragma once

#include <string>
#include <vector>

namespace tavlo::test {

struct DamagedDocument {
  std::string name;  // also a file name
  std::string bytes;
  std::string fragment;  // part of the reason the reader gives; empty when the reason may vary
};

// Result documents damaged one way each: truncated, bytes flipped, not a property list, a UID
// beyond "$objects", a list that contains itself, nesting of 600 and 20,000 levels (binary and
// XML), a 24-level tree of shared references, "NS.keys" and "NS.objects" of different lengths,
// an unknown class, a value of the wrong kind, and memory bombs (entries, domains, records or
// report rows repeated in lists, one long text referred to by many entries). Made from a sound document of
// makeAnalysedRecords() or by hand, so the fuzz target gets them as seeds too.
std::vector<DamagedDocument> damagedResultDocuments();

// A sound document of makeAnalysedRecords() with the selected row 1, as the program writes it.
std::string soundResultDocument();

}  // namespace tavlo::test
