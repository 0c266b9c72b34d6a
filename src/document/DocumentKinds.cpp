/*
 * Sorts paths into result documents and FASTQ input by the end of the file name alone, without
 * touching the disk.
 */
#include "document/DocumentKinds.h"

#include <string>

#include "document/TavloDocument.h"

namespace tavlo {
namespace {

bool hasResultDocumentExtension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  // The strict `>` keeps a file named just ".tavlo" from counting: it opens as FASTQ input, and
  // saving to it gives ".tavlo.tavlo".
  return name.size() > kResultDocumentExtension.size() && name.ends_with(kResultDocumentExtension);
}

}  // namespace

std::string_view documentTypeNameForFile(const std::filesystem::path& path) {
  return hasResultDocumentExtension(path) ? kResultDocumentTypeName : kFastqTypeName;
}

std::filesystem::path withResultDocumentExtension(const std::filesystem::path& path) {
  if (hasResultDocumentExtension(path)) return path;
  std::filesystem::path extended = path;
  extended += std::string(kResultDocumentExtension);
  return extended;
}

}  // namespace tavlo
