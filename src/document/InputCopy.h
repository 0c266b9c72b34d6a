#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/GrowingFile.h"
#include "platform/Inflater.h"
#include "platform/StopRequest.h"
#include "platform/WorkerPool.h"

namespace tavlo {

// A source file as the copy read it, from the descriptor it read.
struct SourceSeen {
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;  // since the epoch
};

// How the copy of one read ended; a failure says which side failed, and on which source.
struct CopyOutcome {
  enum class Kind {
    made,
    stopped,
    notRegularFile,
    readFailed,   // the source could not be opened or read
    writeFailed,  // the copy could not be written
    outOfMemory,  // the same for want of memory: its reason is put in words only for the message
    notGzipData,
    cutShort,
    damaged,
  };
  Kind kind = Kind::stopped;
  std::string reason = {};  // the system's reason for a read or write failure
  std::size_t failedSource = 0;
  std::vector<SourceSeen> sourcesSeen = {};  // a made copy's sources, in order
};

// The ring of a copy never named: a few batches' worth of records ahead of the scan, small
// beside the batches themselves.
inline constexpr std::size_t kCopyRingBytes = std::size_t{1} << 20;

// A copy expected to be no larger than this gets a ring that holds it whole, so that a small
// patient's copies made ahead are made entirely while the patient before it is scanned.
inline constexpr std::size_t kWholeCopyRingBytes = std::size_t{8} << 20;
// A gzip input is expected to inflate to this many times its size, about what FASTQ does.
inline constexpr std::size_t kExpectedInflation = 8;

// Where a copy goes: a file that takes the copy path once it is complete, or, for a copy that
// is never named (its follower is its only reader), a ring of `ringBytes` in memory; and whose
// processors it computes on (none: unbounded), whose workers inflate BGZF members in parallel
// when they are free.
struct CopyPlace {
  bool nameCopy = true;
  std::size_t ringBytes = 0;
  platform::WorkerPool* processors = nullptr;
};

// Writes the copy of one read: its sources in `dir` (one per lane) one after the other, a ".gz"
// one decompressed (every gzip member in turn, by `engine`), any other copied byte for byte.
// `growing` is followed as it grows. A copy to be named is written to an unnamed file beside
// `copyPath`, which takes the path (replacing an older copy whole) only once it is complete.
// A copy never named touches no file: it goes through a ring in memory, the copy waiting while
// its follower has not read the ring's bytes, so it holds no more than the ring whatever the
// input's size, and leaves nothing behind even from a killed process.
// The caller ends `growing` once this returns (complete when the copy is made), so that what it
// does once the copy is made comes before its follower can see the end. `stop` is looked at
// before every block.
CopyOutcome makeReadCopy(const std::string& dir, const std::vector<std::string>& sources, const std::string& copyPath,
                         platform::GrowingFile& growing, const CopyPlace& place, const platform::StopRequest& stop,
                         platform::InflateEngine engine) noexcept;

// The line for a failed copy, naming the side that failed; empty for a copy made or stopped.
std::string copyFailureMessage(const std::string& source, const std::string& copyPath, const CopyOutcome& outcome);

}  // namespace tavlo
