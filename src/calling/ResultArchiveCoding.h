#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "calling/MainMutDictionary.h"
#include "calling/ReportRows.h"
#include "catalogue/MutDomain.h"

namespace tavlo {

// The keyed-archive coding of the result document. Records, domains, entries and the four kinds
// of report row are stored under their class names (SummaryForEachPatient, MutDomain, Mutation,
// ReportGermlineDNA, ...) with one key per field; texts and lists are objects, counts, flags and
// rates stored in place. An object referred to from several places (a row's domain, an entry in
// two domains) is stored once and is one object again after reading.

// The root dictionary as a binary keyed archive. False when a text cannot be stored: it is not
// UTF-8 or holds a NUL character.
[[nodiscard]] bool archivedDataWithRootObject(const MainMutDictionary& root, std::vector<std::uint8_t>& bytes,
                                              std::string& message);

// Reads the root dictionary of a result document (binary or XML). False with what is wrong when
// the bytes are no keyed archive, the root is no dictionary or holds neither of its two keys, an
// object is of a class that does not belong where it stands, or a value is of the wrong kind;
// `root` is then unchanged. A report row must have its domain, and a list holds no empty reference.
[[nodiscard]] bool unarchiveObjectWithData(std::span<const std::uint8_t> bytes, MainMutDictionary& root,
                                           std::string& message);

// A deep copy of a list made by archiving it in memory and reading it back: sharing within the
// list is kept, and no object is shared with the original. Instantiated for lists of MutDomain
// and of the four report rows; the list holds no empty reference.
template <class T>
std::vector<std::shared_ptr<T>> copyThroughArchive(const std::vector<std::shared_ptr<T>>& list);

}  // namespace tavlo
