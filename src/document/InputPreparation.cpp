#include "document/InputPreparation.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>

#include "document/FastqNames.h"
#include "platform/AtomicFileWriter.h"
#include "platform/Inflater.h"
#include "platform/PathNames.h"
#include "platform/RegularFile.h"

namespace tavlo {
namespace {

// Read and write in 1 MiB pieces: large enough for few system calls on multi-gigabyte
// inputs, small enough that two preparations at once stay light.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

bool isCompressedName(const std::string& name) { return extensionOf(name) == kGzipExtension; }

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }
  void reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd;
};

// Reads up to `size` bytes; -1 on error, 0 at the end of the file.
ssize_t readSome(int fd, unsigned char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// How the copy of one input ended; a failure says which side failed.
struct Copied {
  enum class Kind {
    made,
    stopped,
    notRegularFile,
    readFailed,   // the source could not be opened or read
    writeFailed,  // the copy could not be written
    notGzipData,
    cutShort,
    damaged,
  };
  Kind kind;
  std::string reason = {};  // the system's reason for a read or write failure
};

Copied readFailed(int error) { return {Copied::Kind::readFailed, std::strerror(error)}; }
Copied writeFailed(int error) { return {Copied::Kind::writeFailed, std::strerror(error)}; }

// Copies the whole source into `out`, unchanged.
Copied copyBytes(int in, int out, const platform::StopRequest& stop) {
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kBufferSize]);
  if (!buffer) return writeFailed(ENOMEM);
  for (;;) {
    if (stop.stopAt(platform::Checkpoint::copyBlock)) return {Copied::Kind::stopped};
    ssize_t n = readSome(in, buffer.get(), kBufferSize);
    if (n < 0) return readFailed(errno);
    if (n == 0) return {Copied::Kind::made};
    if (!platform::writeAll(out, buffer.get(), static_cast<std::size_t>(n))) return writeFailed(errno);
  }
}

// Decompresses every gzip member of the source, in turn, into `out`. Anything but one or more
// whole members fails: no gzip data, a damaged or truncated member, trailing bytes, a BGZF file
// without its end-of-file block.
Copied decompressMembers(int in, int out, const platform::StopRequest& stop, platform::InflateEngine engine) {
  const std::unique_ptr<platform::Inflater> inflater = platform::makeInflater(engine);
  // The inflate ends alike for a stop, a read failure and a write failure: the source and the
  // sink keep which it was.
  Copied ended{Copied::Kind::stopped};
  const platform::InflateOutcome outcome = platform::inflateGzipMembers(
      *inflater,
      [in, &stop, &ended](std::span<unsigned char> buffer) -> std::ptrdiff_t {
        if (stop.stopAt(platform::Checkpoint::copyBlock)) return -1;
        const ssize_t n = readSome(in, buffer.data(), buffer.size());
        if (n < 0) ended = readFailed(errno);
        return n;
      },
      [out, &ended](std::span<const unsigned char> bytes) {
        if (platform::writeAll(out, bytes.data(), bytes.size())) return true;
        ended = writeFailed(errno);
        return false;
      });
  switch (outcome) {
    case platform::InflateOutcome::complete: return {Copied::Kind::made};
    case platform::InflateOutcome::notGzipData: return {Copied::Kind::notGzipData};
    case platform::InflateOutcome::cutShort: return {Copied::Kind::cutShort};
    case platform::InflateOutcome::damaged: return {Copied::Kind::damaged};
    case platform::InflateOutcome::stopped: break;
  }
  return ended;
}

// How the copy of one read went, and on which of its sources it failed.
struct ReadCopy {
  Copied copied{Copied::Kind::stopped};
  std::size_t failedSource = 0;
};

// Appends the content of `sourcePath` to `out`, decompressed or unchanged. Only a regular file
// is read: a FIFO or a device would block the copy, or never end.
Copied appendSource(const std::string& sourcePath, bool decompress, int out, const platform::StopRequest& stop,
                    platform::InflateEngine engine) {
  const platform::RegularFileOpening opening = platform::openRegularFileForReading(sourcePath);
  if (opening.notRegular) return {Copied::Kind::notRegularFile};
  FileDescriptor in(opening.fd);
  if (in.get() < 0) return readFailed(opening.error);
  return decompress ? decompressMembers(in.get(), out, stop, engine) : copyBytes(in.get(), out, stop);
}

// Writes the copy of one read at `copyPath`, its sources in `dir` (one per lane) one after the
// other, by way of a temporary file beside it, which replaces the copy path only once it is
// complete.
ReadCopy writeCopy(const std::string& dir, const std::vector<std::string>& sources, const std::string& copyPath,
                   const platform::StopRequest& stop, platform::InflateEngine engine) {
  // A working copy lives for one analysis: no need to wait for the disk. Patient data: owner only.
  platform::AtomicFileWriter out(copyPath, platform::AtomicFileWriter::Durability::cacheOnly, 0600);
  if (!out.open()) return {{Copied::Kind::writeFailed, out.failure()}};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    Copied copied = appendSource(dir + "/" + sources[i], isCompressedName(sources[i]), out.fd(), stop, engine);
    if (copied.kind != Copied::Kind::made) return {std::move(copied), i};
  }
  if (!out.commit()) return {{Copied::Kind::writeFailed, out.failure()}};
  return {{Copied::Kind::made}};
}

// Makes the copy of one read, named after its first source.
ReadCopy prepareOne(const std::string& copyDir, const std::string& dir, const std::vector<std::string>& sources,
                    const platform::StopRequest& stop, platform::InflateEngine engine) noexcept {
  try {
    return writeCopy(dir, sources, copyPathForInput(copyDir, sources.front()), stop, engine);
  } catch (...) {  // out of memory for a path or an inflater: this input is not prepared
    return {writeFailed(ENOMEM)};
  }
}

// The line for a failed copy, naming the side that failed; empty for a copy made or stopped.
std::string failureMessage(const std::string& source, const std::string& copyPath, const Copied& copied) {
  switch (copied.kind) {
    case Copied::Kind::made:
    case Copied::Kind::stopped: return {};
    case Copied::Kind::notRegularFile: return "Cannot read " + source + ": not a regular file.\n";
    case Copied::Kind::readFailed: return "Cannot read " + source + ": " + copied.reason + ".\n";
    case Copied::Kind::writeFailed: return "Cannot write " + copyPath + ": " + copied.reason + ".\n";
    case Copied::Kind::notGzipData: return "Cannot decompress " + source + ": not gzip data.\n";
    case Copied::Kind::cutShort: return "Cannot decompress " + source + ": cut short.\n";
    case Copied::Kind::damaged: return "Cannot decompress " + source + ": damaged gzip data.\n";
  }
  return {};
}

}  // namespace

std::string copyPathForInput(const std::string& dir, const std::string& name) {
  std::string copyName = isCompressedName(name) ? name.substr(0, name.size() - kGzipSuffix.size()) : name;
  return dir + "/_" + copyName;
}

bool prepareFilesForMainRoutineUsingDir(const std::string& dir, const std::vector<std::string>& files,
                                        std::vector<std::string>& copyPaths, std::string& message,
                                        const platform::StopRequest& stop, platform::InflateEngine engine) {
  return prepareFilesInFolder(dir, dir, files, copyPaths, message, stop, engine);
}

bool prepareFilesInFolder(const std::string& copyDir, const std::string& dir, const std::vector<std::string>& files,
                          std::vector<std::string>& copyPaths, std::string& message, const platform::StopRequest& stop,
                          platform::InflateEngine engine) {
  if (files.size() != 2) {
    copyPaths.clear();
    message = "Two input files are needed, read 1 and read 2.\n";
    return false;
  }
  return prepareLanesInFolder(copyDir, dir, {files[0]}, {files[1]}, copyPaths, message, stop, engine);
}

bool prepareLanesInFolder(const std::string& copyDir, const std::string& dir,
                          const std::vector<std::string>& read1Files, const std::vector<std::string>& read2Files,
                          std::vector<std::string>& copyPaths, std::string& message, const platform::StopRequest& stop,
                          platform::InflateEngine engine) {
  copyPaths.clear();
  message.clear();
  if (read1Files.empty() || read1Files.size() != read2Files.size()) {
    message = "Read 1 and read 2 are needed for every lane.\n";
    return false;
  }
  // Both copies at once: for compressed inputs the time is in inflating, which one core does
  // per file.
  ReadCopy read2;
  std::thread read2Thread;
  try {
    read2Thread = std::thread([&] { read2 = prepareOne(copyDir, dir, read2Files, stop, engine); });
  } catch (const std::system_error&) {
    read2 = prepareOne(copyDir, dir, read2Files, stop, engine);  // no thread to be had: one after the other
  }
  const ReadCopy read1 = prepareOne(copyDir, dir, read1Files, stop, engine);
  if (read2Thread.joinable()) read2Thread.join();

  copyPaths = {copyPathForInput(copyDir, read1Files.front()), copyPathForInput(copyDir, read2Files.front())};
  const bool read1Made = read1.copied.kind == Copied::Kind::made;
  const bool read2Made = read2.copied.kind == Copied::Kind::made;
  if (read1Made && read2Made && !stop.stopRequested()) return true;
  if (!stop.stopRequested()) {
    message = failureMessage(dir + "/" + read1Files[read1.failedSource], copyPaths[0], read1.copied) +
              failureMessage(dir + "/" + read2Files[read2.failedSource], copyPaths[1], read2.copied);
  }
  // A pair with one good copy is no input either: leave nothing that looks prepared.
  if (read1Made) ::unlink(copyPaths[0].c_str());
  if (read2Made) ::unlink(copyPaths[1].c_str());
  return false;
}

}  // namespace tavlo
