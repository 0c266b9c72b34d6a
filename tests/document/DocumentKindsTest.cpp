/*
 * Checks two naming rules with tables of paths: which type a file is opened as, and which path a
 * result is saved under. The tests create no files, so the names alone decide.
 */
#include "document/DocumentKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/TavloDocument.h"

namespace tavlo {
namespace {

TEST(DocumentKinds, TheNameDecidesBetweenResultDocumentAndFastqInput) {
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"/runs/run7/results.tavlo", kResultDocumentTypeName},
      {"results.v2.tavlo", kResultDocumentTypeName},
      {"P1_S3_L001_R1_001.fastq.gz", kFastqTypeName},
      {"P1_S3_L001_R1_001.fastq", kFastqTypeName},
      // Case-sensitive, and a bare extension is no name.
      {"results.TAVLO", kFastqTypeName},
      {".tavlo", kFastqTypeName},
      {"results.tavlo.gz", kFastqTypeName},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(documentTypeNameForFile(path), type) << path;
}

// The extension is added, never put in place of another: "run7.v2" becomes "run7.v2.tavlo". The
// comparison is case-sensitive, so "run7.TAVLO" gets a second extension, while a name already
// ending in ".tavlo" stays as it is.
TEST(DocumentKinds, SavedResultsAlwaysEndInTheirExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/tmp/run7.tavlo", "/tmp/run7.tavlo"},
      {"/tmp/run7", "/tmp/run7.tavlo"},
      {"/tmp/run7.v2", "/tmp/run7.v2.tavlo"},
      {"/tmp/run7.TAVLO", "/tmp/run7.TAVLO.tavlo"},
  };
  for (const auto& [chosen, saved] : cases) EXPECT_EQ(withResultDocumentExtension(chosen).string(), saved) << chosen;
}

}  // namespace
}  // namespace tavlo
