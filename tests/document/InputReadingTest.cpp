// One table of inputs analysed with the scan following the copies as they are inflated (through
// memory when the copies are not kept), and with the scan starting once they are made, by every
// inflater: every way gives the same counts, the same messages, and leaves the same files.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calling/PreferenceTable.h"
#include "document/DocumentFixture.h"
#include "platform/PreferencesStore.h"

namespace tavlo {
namespace {

using test::gzipMember;
using test::readFile;
using test::writeFile;

constexpr int kPairs = 24000;  // a few MB per copy: the scan catches up with the copy many times

// Read 1 carries the normal core, the mutant core or neither (an unassigned pair); read 2 names
// its pair as read 1 does, up to pair `read2NamesDifferFrom`.
std::pair<std::string, std::string> pairTexts(int read2NamesDifferFrom = kPairs) {
  std::string read1;
  std::string read2;
  for (int i = 0; i < kPairs; ++i) {
    const std::string core = i % 5 == 0 ? "GATTACAGATTACAGATTACAG" : i % 3 == 0 ? test::kMutantCore : test::kNormalCore;
    const std::string seq = "TTTT" + core + "TTTT";
    const std::string id = std::to_string(i);
    read1 += "@r" + id + " 1:N:0:1\n" + seq + "\n+\n" + std::string(seq.size(), 'I') + "\n";
    read2 += "@" + std::string(i < read2NamesDifferFrom ? "r" : "x") + id + " 2:N:0:1\nACGTACGTACGTACGTACGT\n+\n" +
             std::string(20, 'I') + "\n";
  }
  return {read1, read2};
}

// The text cut into `pieces` parts at record boundaries.
std::vector<std::string> records(const std::string& text, int pieces) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (int i = 1; i <= pieces; ++i) {
    std::size_t end = i == pieces ? text.size() : text.find("\n@", text.size() * i / pieces) + 1;
    parts.push_back(text.substr(start, end - start));
    start = end;
  }
  return parts;
}

std::string members(const std::string& text, int count, bool bgzf = false) {
  std::string bytes;
  for (const std::string& part : records(text, count)) bytes += gzipMember(part, bgzf);
  return bgzf ? bytes + gzipMember("", true) : bytes;
}

// Three members, the one at `damaged` with a byte of its deflate data changed.
std::string withDamagedMember(const std::string& text, int damaged) {
  std::string bytes;
  const std::vector<std::string> parts = records(text, 3);
  for (int i = 0; i < 3; ++i) {
    std::string member = gzipMember(parts[i]);
    if (i == damaged) member[member.size() / 2] = static_cast<char>(member[member.size() / 2] ^ 0x55);
    bytes += member;
  }
  return bytes;
}

// A single member whose CRC is wrong: every byte inflates, the check fails only at the end.
std::string withWrongCrc(const std::string& text) {
  std::string member = gzipMember(text);
  member[member.size() - 8] = static_cast<char>(member[member.size() - 8] ^ 0x01);
  return member;
}

std::string cutShort(const std::string& member) { return member.substr(0, member.size() * 4 / 5); }

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

struct InputCase {
  const char* label;
  std::string read1;  // the bytes of read 1's file; gzip data when it is named ".gz"
  std::string read2;
  bool read1Gz;
  bool read2Gz;
  const char* message;  // what the log begins with, "" for a patient that succeeds
};

std::vector<InputCase> inputCases() {
  const auto [read1, read2] = pairTexts();
  return {
      {"plain", read1, read2, false, false, ""},
      {"one member each", gzipMember(read1), gzipMember(read2), true, true, ""},
      {"many members and plain", members(read1, 7), read2, true, false, ""},
      {"BGZF", members(read1, 40, true), members(read2, 40, true), true, true, ""},
      {"CRLF", gzipMember(crlf(read1)), crlf(read2), true, false, ""},
      {"first member damaged", withDamagedMember(read1, 0), gzipMember(read2), true, true, "Cannot decompress "},
      {"middle member damaged", gzipMember(read1), withDamagedMember(read2, 1), true, true, "Cannot decompress "},
      {"last member damaged", withDamagedMember(read1, 2), read2, true, false, "Cannot decompress "},
      {"a wrong CRC at the end", gzipMember(read1), withWrongCrc(read2), true, true, "Cannot decompress "},
      {"cut short", gzipMember(read1), cutShort(gzipMember(read2)), true, true, "Cannot decompress "},
      {"trailing bytes", gzipMember(read1) + "trailing", gzipMember(read2), true, true, "Cannot decompress "},
      {"names that disagree late", gzipMember(read1), gzipMember(pairTexts(kPairs - 100).second), true, true,
       "Two fastq files do not match"},
  };
}

// What one analysis gave: its log, the counts of its one patient, and the files it left.
struct Outcome {
  std::string errorLog;
  std::vector<std::int64_t> counts;  // total, unassigned, then each entry's matches
  std::map<std::string, std::string> filesLeft;

  bool operator==(const Outcome&) const = default;
};

// Analyses the input in `run`, a folder emptied first, so that every way names the same paths.
Outcome analyse(const test::TempDir& run, const InputCase& input, InputReading reading,
                bool keepFiles) {
  for (const auto& entry : std::filesystem::directory_iterator(run.path())) std::filesystem::remove_all(entry);
  test::TempDir config("tavlo-input-reading-config");
  test::writeTestCatalogue(config / "catalogue.txt");
  platform::PreferencesStore preferences(config / "preferences.plist");
  preferences.setValue(preference::kLeaveIntermediateFiles.key, keepFiles);
  preferences.setValue(preference::kLeaveFileForFailedToBeAssignedReads.key, keepFiles);
  const std::string read1Name = std::string("P_S1_L001_R1_001.fastq") + (input.read1Gz ? ".gz" : "");
  const std::string read2Name = std::string("P_S1_L001_R2_001.fastq") + (input.read2Gz ? ".gz" : "");
  writeFile(run / read1Name, input.read1);
  writeFile(run / read2Name, input.read2);
  // Left by an earlier run: replaced or removed by one that gets that far, else untouched.
  writeFile(run / "_P_S1_L001_R2_001.fastq", "an older copy\n");
  writeFile(run / "_P_S1_L001.failedToBeAssignedReads", "older unassigned reads\n");

  platform::MainLoop loop;
  test::RecordingView view(&loop);
  std::string message;
  std::shared_ptr<TavloDocument> document =
      TavloDocument::create(loop, preferences, config / "catalogue.txt", message);
  EXPECT_NE(document, nullptr) << message;
  if (!document) return {};
  document->jobOptions().inputReading = reading;
  EXPECT_TRUE(document->readFromURL(run / read1Name, kFastqTypeName, view));
  makeWindowControllers(*document, view).windowDidLoad();
  EXPECT_TRUE(document->analyze());
  while (view.jobsFinished == 0) loop.run();
  loop.drainPending();

  Outcome outcome;
  outcome.errorLog = view.errorLog;
  for (const SummaryForEachPatientPtr& patient : document->results().summaryForEachPatientMutAr) {
    outcome.counts.push_back(patient->totalNumberOfReads);
    outcome.counts.push_back(patient->readsFailedToBeMapped);
    for (const MutDomainPtr& domain : patient->mutDomains)
      for (const MutationPtr& entry : domain->mutationMutAr) outcome.counts.push_back(entry->match);
  }
  document.reset();
  loop.drainPending();
  for (const auto& entry : std::filesystem::directory_iterator(run.path())) {
    const std::string name = entry.path().filename().string();
    if (name != read1Name && name != read2Name) outcome.filesLeft[name] = readFile(entry.path());
  }
  return outcome;
}

TEST(InputReading, EveryWayOfReadingTheInputsGivesTheSameAnalysis) {
  std::vector<InputReading> readings;
  for (platform::InflateEngine engine : platform::availableInflateEngines()) {
    readings.push_back({true, engine});
    readings.push_back({false, engine});
    // A ring far smaller than a copy: the copy waits for the scan, and the scan for the copy, on
    // nearly every block, and a copy that fails does so with a full ring.
    readings.push_back({true, engine, 4096, 0});
  }
  const test::TempDir run("tavlo-input-reading");
  for (const InputCase& input : inputCases()) {
    for (bool keepFiles : {false, true}) {
      const std::string what = std::string(input.label) + (keepFiles ? ", files kept" : "");
      const Outcome first = analyse(run, input, readings.front(), keepFiles);
      if (*input.message == '\0') {
        EXPECT_EQ(first.errorLog, "") << what;
        ASSERT_FALSE(first.counts.empty()) << what;
        EXPECT_EQ(first.counts[0], kPairs) << what;
        EXPECT_EQ(first.counts[1], kPairs / 5) << what;
        EXPECT_EQ(first.filesLeft.size(), keepFiles ? 3u : 0u) << what;  // two copies, the unassigned reads
      } else {
        EXPECT_EQ(first.errorLog.rfind(input.message, 0), 0u) << what << ": " << first.errorLog;
        EXPECT_TRUE(first.counts.empty()) << what << ": no count of a failed patient is reported";
      }
      for (std::size_t i = 1; i < readings.size(); ++i) {
        const Outcome other = analyse(run, input, readings[i], keepFiles);
        EXPECT_EQ(other.errorLog, first.errorLog) << what << ", reading " << i;
        EXPECT_EQ(other.counts, first.counts) << what << ", reading " << i;
        EXPECT_TRUE(other.filesLeft == first.filesLeft) << what << ", reading " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tavlo
