#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/GrowingFile.h"
#include "platform/Inflater.h"
#include "platform/StopRequest.h"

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

// Writes the copy of one read at `copyPath`: its sources in `dir` (one per lane) one after the
// other, a ".gz" one decompressed (every gzip member in turn, by `engine`), any other copied
// byte for byte. The bytes go to an unnamed file beside the copy path, which `growing` follows
// as it grows; the file takes the copy path (replacing an older copy whole) only once it is
// complete, and only when `nameCopy` asks for it: a copy read only through `growing` needs no
// name, one never named is gone with its last reader, even from a killed process, and what its
// reader has read of it is freed as the reader goes.
// `growing` has ended (complete or not) when this returns. `stop` is looked at before every block.
CopyOutcome makeReadCopy(const std::string& dir, const std::vector<std::string>& sources, const std::string& copyPath,
                         platform::GrowingFile& growing, bool nameCopy, const platform::StopRequest& stop,
                         platform::InflateEngine engine) noexcept;

// The line for a failed copy, naming the side that failed; empty for a copy made or stopped.
std::string copyFailureMessage(const std::string& source, const std::string& copyPath, const CopyOutcome& outcome);

}  // namespace tavlo
