#include "CliMergeInputs.h"

#include <sys/stat.h>

#include <iostream>
#include <optional>

#include "CliCommon.h"
#include "calling/RunProvenance.h"
#include "catalogue/CatalogueDifference.h"
#include "platform/Sha256.h"
#include "platform/WholePath.h"

namespace tavlo::cli {

namespace {

// What makes two names one file: its device and inode where it can be examined, and the path
// with every link resolved.
struct FileIdentity {
  std::optional<std::pair<dev_t, ino_t>> node;
  std::filesystem::path resolved;

  bool sameFileAs(const FileIdentity& other) const {
    return (node && node == other.node) || resolved == other.resolved;
  }
};

FileIdentity identityOf(const std::filesystem::path& path) {
  FileIdentity identity;
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0) identity.node = std::make_pair(status.st_dev, status.st_ino);
  std::error_code ec;
  identity.resolved = std::filesystem::weakly_canonical(path, ec);
  if (ec) identity.resolved = path;
  return identity;
}

// The catalogue a document's patients were called with, as the first of them holds it; none
// for a document without patients.
const MutDomainList* catalogueOf(const ResultDocumentContents& contents) {
  const auto& records = contents.summaryForEachPatientMutAr;
  return records.empty() ? nullptr : &records.front()->mutDomains;
}

// Why the document at `path` cannot join those read before it: it is one of them.
std::string repetition(const std::filesystem::path& path, const FileIdentity& identity,
                       const std::vector<MergeInput>& earlier, const std::vector<FileIdentity>& earlierIdentities) {
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    if (identity.sameFileAs(earlierIdentities[i])) {
      return path.string() + " is the same document as " + earlier[i].path.string() +
             ": each document can be merged only once.";
    }
  }
  return {};
}

// Why `input` cannot join the documents read before it: it was made with another catalogue than
// the first document that has patients. (Every patient of a run is called with a copy of the
// run's catalogue, so a document's first patient holds it.)
std::string catalogueMismatch(const MergeInput& input, const std::vector<MergeInput>& earlier) {
  const MutDomainList* catalogue = catalogueOf(input.contents);
  if (!catalogue) return {};
  for (const MergeInput& reference : earlier) {
    const MutDomainList* expected = catalogueOf(reference.contents);
    if (!expected) continue;
    const std::string difference =
        catalogueDifference(*expected, reference.path.string(), *catalogue, input.path.string());
    if (difference.empty()) return {};
    return input.path.string() + " was made with another catalogue than " + reference.path.string() + " (" +
           difference + "): only documents of the same catalogue can be merged.";
  }
  return {};
}

}  // namespace

bool readMergeInputs(const std::vector<std::string>& paths, std::vector<MergeInput>& inputs) {
  std::vector<FileIdentity> identities;
  for (const std::string& given : paths) {
    MergeInput input{wholePath(given), {}};
    FileIdentity identity = identityOf(input.path);
    std::string problem = repetition(input.path, identity, inputs, identities);
    if (problem.empty()) {
      if (!readSavedResultDocument(given, input.contents)) return false;
      problem = catalogueMismatch(input, inputs);
    }
    if (!problem.empty()) {
      std::cerr << "tavlo-cli merge: " << problem << '\n';
      return false;
    }
    inputs.push_back(std::move(input));
    identities.push_back(std::move(identity));
  }
  return true;
}

platform::PlainValue mergeProvenance(const std::vector<MergeInput>& inputs, const std::vector<std::string>& commandLine,
                                     std::chrono::system_clock::time_point time) {
  platform::PlainValue::Array documents;
  for (const MergeInput& input : inputs) {
    platform::PlainValue::Dictionary document{{"path", input.path.string()}};
    if (const platform::PlainValue* own = input.contents.provenance()) {
      document.emplace_back("provenance", *own);
    } else {
      // Read once more: the file as merged, unless it changed in between.
      document.emplace_back("sha256", platform::sha256HexOfFile(input.path).value_or(""));
    }
    documents.emplace_back(std::move(document));
  }
  return platform::PlainValue::Dictionary{
      {"program", "tavlo-cli"},
      {"version", TAVLO_VERSION},
      {"commandLine", platform::PlainValue(platform::PlainValue::Array(commandLine.begin(), commandLine.end()))},
      {"time", isoUtcTime(time)},
      {"documents", platform::PlainValue(std::move(documents))},
  };
}

}  // namespace tavlo::cli
