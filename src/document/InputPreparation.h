#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/InputCopy.h"
#include "platform/GrowingFile.h"
#include "platform/Inflater.h"
#include "platform/SpareThreads.h"
#include "platform/StopRequest.h"
#include "scan/FollowedCopies.h"

namespace tavlo {

// "<dir>/_<name>", where a name ending in the extension "gz" (lower case) loses it first.
std::string copyPathForInput(const std::string& dir, const std::string& name);

// The two working copies of a patient, read 1 and read 2, made at the same time, each on a
// thread of its own, in `copyDir` (named as copyPathForInput(copyDir, name) after the first of
// its files), from the inputs in `dir`, which are only read. Each copy holds its read's files
// (`read1Files`, `read2Files`, one per lane, in lane order) one after the other: a ".gz" file
// decompressed in-process (every gzip member in turn, by the engine of the options), any other
// copied byte for byte. A scan may follow the copies as they grow (FollowedCopies).
//
// When the options name copies, each copy is written to an unnamed file beside its path and
// takes the path (replacing an older copy whole) only once it is complete; else it goes through
// a ring in memory to the scan that follows it, and none of it touches a file. When either copy
// cannot be made (an input that is missing, unreadable, damaged, truncated or not gzip data, or a
// folder that cannot be written), neither copy is left behind, so no run can read a stale or
// partial copy, and wait() gives a line per failed input, read 1 first, saying which side failed
// and naming the file it met first in that read: "Cannot read <source>: <reason>.\n", "Cannot
// write <copy>: <reason>.\n" (the system's reason) or "Cannot decompress <source>: not gzip
// data.\n" ("cut short", "damaged gzip data"). Lanes that do not pair up (not the same number,
// one or more, of files for each read) make no copy: "Read 1 and read 2 are needed for every
// lane.\n". A stop asked for through the options (looked at before every block), or by a scan
// that failed of itself (stopForFailedScan), ends both copies the same way, with no message. Destroyed, it waits for both copies to end.
class PatientCopies final : public FollowedCopies {
 public:
  struct Options {
    platform::StopRequest stop = {};
    platform::InflateEngine engine = platform::preferredInflateEngine();
    // False: a copy made is never given its name, for a scan that follows it is its only reader;
    // it then goes through a ring of `ringBytes` in memory and touches no file.
    bool nameCopies = true;
    std::size_t ringBytes = kCopyRingBytes;
    // The pool whose processors the two copies compute on, with its workers; none: unbounded.
    platform::WorkerPool* processors = nullptr;
  };

  PatientCopies(const std::string& copyDir, const std::string& dir, std::vector<std::string> read1Files,
                std::vector<std::string> read2Files, Options options);
  ~PatientCopies() override;
  PatientCopies(const PatientCopies&) = delete;
  PatientCopies& operator=(const PatientCopies&) = delete;

  // Read 1 first, whether the copies are made or not; empty when the lanes do not pair up.
  const std::vector<std::string>& copyPaths() const { return m_copyPaths; }
  // Waits for both copies: false, with the message above (empty for a stop), unless both are made.
  [[nodiscard]] bool wait(std::string& message);
  // Runs `action` once both copies are made: at once, on this thread, when they are already,
  // else on the thread of the copy that ends last; never when a copy fails. Once per object;
  // `action` must not throw.
  void onceMade(std::function<void()> action);
  // Stops both copies, waits for them and removes those that were named: copies made for nothing.
  void discard();
  // The first source of a read's copy as the copy read it; none unless both copies were made.
  std::optional<SourceSeen> firstSourceSeen(std::size_t read);

  platform::GrowingFile& copyOfRead(std::size_t read) override { return m_growing[read]; }
  bool waitUntilMade() override;
  bool stopForFailedScan() override;

 private:
  void runCopy(std::size_t read) noexcept;  // the entry of a copy's thread
  void makeCopy(std::size_t read);
  void failMadeCopy(std::size_t read) noexcept;
  // Joins both threads and, once, leaves no copy of a pair that failed.
  void finish();

  std::string m_dir;
  std::array<std::vector<std::string>, 2> m_sources;
  Options m_options;
  // Stops the copies on the job's stop and on a failed scan's; the job's alone tells a stop.
  platform::StopSource m_copyStop;
  std::vector<std::string> m_copyPaths;
  std::string m_pairingMessage;
  std::array<platform::GrowingFile, 2> m_growing;
  std::array<CopyOutcome, 2> m_outcomes;
  std::atomic<int> m_made{0};
  std::mutex m_onceMadeMutex;
  bool m_bothMade = false;
  std::function<void()> m_onceMade;
  std::array<platform::SpareThreads::Started, 2> m_threads;
  bool m_finished = false;
};

}  // namespace tavlo
