#pragma once

#include <string>
#include <vector>

#include "platform/Inflater.h"
#include "platform/StopRequest.h"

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

}  // namespace tavlo
