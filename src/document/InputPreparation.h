#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document/InputCopy.h"
#include "platform/GrowingFile.h"
#include "platform/Inflater.h"
#include "platform/StopRequest.h"
#include "scan/FollowedCopies.h"

namespace tavlo {

// "<dir>/_<name>", where a name ending in the extension "gz" (lower case) loses it first.
std::string copyPathForInput(const std::string& dir, const std::string& name);

// Makes the working copies of a patient's two FASTQ files in `dir` (`files`: read 1, read 2):
// a ".gz" file is decompressed in-process (every gzip member in turn, by `engine`), any other
// is copied byte for byte; both copies are made at the same time. Each copy is written to a
// temporary file beside it and then renamed over the copy path, so an older copy is replaced
// whole or left as it was. `copyPaths` always receives the two copy paths, read 1 first.
// False when either copy cannot be made (an input that is missing, unreadable, damaged,
// truncated or not gzip data, or a folder that cannot be written): `message` then holds a line
// per failed input, read 1 first, saying which side failed: "Cannot read <source>: <reason>.\n",
// "Cannot write <copy>: <reason>.\n" (the system's reason) or "Cannot decompress <source>: not
// gzip data.\n" ("cut short", "damaged gzip data"),
// and neither copy of this call is left behind, so no run can read a stale or partial copy.
// A stop asked for through `stop` (looked at before every block) ends both copies the same way,
// with no message.
[[nodiscard]] bool prepareFilesForMainRoutineUsingDir(const std::string& dir, const std::vector<std::string>& files,
                                                      std::vector<std::string>& copyPaths, std::string& message,
                                                      const platform::StopRequest& stop = {},
                                                      platform::InflateEngine engine =
                                                          platform::preferredInflateEngine());
// The same, with the copies made in `copyDir` (named as copyPathForInput(copyDir, name)) instead
// of beside the inputs in `dir`, which is then only read.
[[nodiscard]] bool prepareFilesInFolder(const std::string& copyDir, const std::string& dir,
                                        const std::vector<std::string>& files, std::vector<std::string>& copyPaths,
                                        std::string& message, const platform::StopRequest& stop = {},
                                        platform::InflateEngine engine = platform::preferredInflateEngine());

// The same for a patient read on several lanes: each copy holds its read's files (`read1Files`,
// `read2Files`, one per lane, in lane order) one after the other, each decompressed or copied by
// its own name, at the copy path of the first. A failure names the file it met first in each
// read. False with a message, and no copy made, unless both lists hold the same number (one or
// more) of files.
[[nodiscard]] bool prepareLanesInFolder(const std::string& copyDir, const std::string& dir,
                                        const std::vector<std::string>& read1Files,
                                        const std::vector<std::string>& read2Files, std::vector<std::string>& copyPaths,
                                        std::string& message, const platform::StopRequest& stop = {},
                                        platform::InflateEngine engine = platform::preferredInflateEngine());

// The two working copies of a patient (read 1 and read 2, each its lanes' files one after the
// other, at the copy path of the first) made at the same time, each on a thread of its own, as
// prepareLanesInFolder describes; a scan may follow them as they grow. Destroyed, it waits for
// both copies to end.
class PatientCopies final : public FollowedCopies {
 public:
  struct Options {
    platform::StopRequest stop = {};
    platform::InflateEngine engine = platform::preferredInflateEngine();
    // False: a copy made is never given its name, for a scan that follows it is its only reader.
    bool nameCopies = true;
  };

  PatientCopies(const std::string& copyDir, const std::string& dir, std::vector<std::string> read1Files,
                std::vector<std::string> read2Files, Options options);
  ~PatientCopies() override;
  PatientCopies(const PatientCopies&) = delete;
  PatientCopies& operator=(const PatientCopies&) = delete;

  // Read 1 first; empty when the lanes do not pair up.
  const std::vector<std::string>& copyPaths() const { return m_copyPaths; }
  // Waits for both copies; as prepareLanesInFolder, whose `message` it gives.
  [[nodiscard]] bool wait(std::string& message);
  // Runs `action` once both copies are made: at once, on this thread, when they are already,
  // else on the thread of the copy that ends last; never when a copy fails. Once per object;
  // `action` must not throw.
  void onceMade(std::function<void()> action);
  // Waits for both copies and removes those that were named: copies made for nothing.
  void discard();
  // The first source of a read's copy as the copy read it; none unless both copies were made.
  std::optional<SourceSeen> firstSourceSeen(std::size_t read);

  platform::GrowingFile& copyOfRead(std::size_t read) override { return m_growing[read]; }
  bool waitUntilMade() override;

 private:
  void runCopy(std::size_t read) noexcept;  // the entry of a copy's thread
  void makeCopy(std::size_t read);
  void failMadeCopy(std::size_t read) noexcept;
  // Joins both threads and, once, leaves no copy of a pair that failed.
  void finish();

  std::string m_dir;
  std::array<std::vector<std::string>, 2> m_sources;
  Options m_options;
  std::vector<std::string> m_copyPaths;
  std::string m_pairingMessage;
  std::array<platform::GrowingFile, 2> m_growing;
  std::array<CopyOutcome, 2> m_outcomes;
  std::atomic<int> m_made{0};
  std::mutex m_onceMadeMutex;
  bool m_bothMade = false;
  std::function<void()> m_onceMade;
  std::array<std::thread, 2> m_threads;
  bool m_finished = false;
};

}  // namespace tavlo
