/*
 * Turns fixture records into seed files on disk: document() archives a root into bytes and
 * writeSeed() stores them. The sound documents go first, then the damaged ones, with one success
 * flag carried through both. Exit code 2 means wrong arguments, 1 a failed write.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "calling/ResultArchiveCoding.h"
#include "support/DamagedResultDocuments.h"
#include "support/ResultRecordsFixture.h"

namespace {

bool writeSeed(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also puts the stream in its fail state, so this one check covers opening and
  // writing.
  return static_cast<bool>(out);
}

std::string document(const tavlo::MainMutDictionary& root) {
  std::vector<std::uint8_t> bytes;
  std::string message;
  if (!tavlo::archivedDataWithRootObject(root, bytes, message)) std::fprintf(stderr, "%s\n", message.c_str());
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Writes the fuzz target's seeds into the folder given: documents as the program writes them
// (empty, one record, a full run) and every hand-made damaged document of the tests.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::vector<tavlo::SummaryForEachPatientPtr> records = tavlo::test::makeAnalysedRecords();
  bool written = writeSeed(folder / "empty.tavlo",
                           document({std::vector<tavlo::SummaryForEachPatientPtr>{}, -1, std::nullopt})) &&
                 writeSeed(folder / "one-record.tavlo", document({std::vector{records[1]}, 0, std::nullopt})) &&
                 writeSeed(folder / "full-run.tavlo", tavlo::test::soundResultDocument());
  for (const tavlo::test::DamagedDocument& damaged : tavlo::test::damagedResultDocuments()) {
    // After a failure the && skips the remaining writes. Names must differ, since writeSeed
    // truncates a file that already exists.
    written = written && writeSeed(folder / (damaged.name + ".bin"), damaged.bytes);
  }
  if (!written) {
    std::fprintf(stderr, "the seeds could not be written to %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
