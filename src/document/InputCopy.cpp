#include "document/InputCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>

#include "document/FastqNames.h"
#include "platform/AtomicFileWriter.h"
#include "platform/BufferCache.h"
#include "platform/CacheBypassingCopy.h"
#include "platform/ProcessorCount.h"
#include "platform/RegularFile.h"

namespace tavlo {
namespace {

// Read and write in 1 MiB pieces: large enough for few system calls on multi-gigabyte
// inputs, small enough that two preparations at once stay light.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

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

CopyOutcome readFailed(int error) { return {CopyOutcome::Kind::readFailed, std::strerror(error)}; }
CopyOutcome writeFailed(int error) { return {CopyOutcome::Kind::writeFailed, std::strerror(error)}; }

// Where the copy's bytes go, each announced to its follower as it goes: the copy's file, or the
// ring of a copy that is never named. The copy holds one of the run's processors while it
// computes, and gives it back while it waits for its follower to make room in the ring.
//
// With processors to spare the inflaters are what the scan waits for, and the ring is filled
// past the cache: inflated into a small buffer of the copy's own, which stays in its
// processor's cache for the inflater's back references, then copied on with copyBypassingCache,
// so that the scan reading the ring on another processor does not take each line out of the
// inflater's cache while it works. Otherwise the copy inflates into the ring in place: with
// every processor busy the extra copy would only cost.
class CopyOutput final : public platform::InflateTarget {
 public:
  CopyOutput(int fd, platform::GrowingFile& growing, platform::WorkerPool::Processor& processor, bool bypassCache)
      : m_fd(fd), m_growing(growing), m_processor(processor) {
    if (inRing() && bypassCache) m_staging = platform::CachedBuffer::take();
  }
  bool inRing() const { return m_fd < 0; }

  std::span<unsigned char> room() override {
    if (m_staging.size() > 0) return m_staging.bytes().first(kStagingBytes);
    return ringRoom();
  }
  bool filled(std::size_t count) override {
    if (m_staging.size() > 0) return put(m_staging.bytes().first(count));
    m_growing.ringFilled(count);
    return true;
  }
  bool put(std::span<const unsigned char> bytes) override {
    if (m_staging.size() == 0) return InflateTarget::put(bytes);  // the ring is the room
    while (!bytes.empty()) {
      const std::span<unsigned char> into = ringRoom();
      const std::size_t piece = std::min(bytes.size(), into.size());
      platform::copyBypassingCache(into.data(), bytes.data(), piece);
      m_growing.ringFilled(piece);
      bytes = bytes.subspan(piece);
    }
    return true;
  }

  bool write(const void* bytes, std::size_t size) {
    if (inRing()) return put({static_cast<const unsigned char*>(bytes), size});
    if (!platform::writeAll(m_fd, bytes, size)) return false;
    m_written += size;
    m_growing.grewTo(m_written);
    return true;
  }

 private:
  // Small enough to stay in a processor's cache beside the inflater's own state.
  static constexpr std::size_t kStagingBytes = std::size_t{256} << 10;

  std::span<unsigned char> ringRoom() {
    std::span<unsigned char> room = m_growing.ringRoomNow();
    if (room.empty()) {
      m_processor.pause();
      room = m_growing.ringRoom();
      m_processor.resume();
    }
    return room;
  }

  int m_fd;  // -1: the ring
  platform::GrowingFile& m_growing;
  platform::WorkerPool::Processor& m_processor;
  platform::CachedBuffer m_staging;  // a ring filled past the cache only
  std::uint64_t m_written = 0;
};

// A run of fewer processors has them all busy scanning and inflating, and the inflaters are not
// what it waits for; from this many on they are (for the panels and inputs measured).
constexpr std::size_t kLeastProcessorsToBypassCache = 4;

bool fillsRingPastTheCache(const platform::WorkerPool* processors) {
  const std::size_t count = processors != nullptr ? processors->processorCount() : platform::usableProcessorCount();
  return count >= kLeastProcessorsToBypassCache;
}

// Copies the whole source into `out`, unchanged.
CopyOutcome copyBytes(int in, CopyOutput& out, const platform::StopRequest& stop) {
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kBufferSize]);
  if (!buffer) return {CopyOutcome::Kind::outOfMemory};
  for (;;) {
    if (stop.stopAt(platform::Checkpoint::copyBlock)) return {CopyOutcome::Kind::stopped};
    ssize_t n = readSome(in, buffer.get(), kBufferSize);
    if (n < 0) return readFailed(errno);
    if (n == 0) return {CopyOutcome::Kind::made};
    if (!out.write(buffer.get(), static_cast<std::size_t>(n))) return writeFailed(errno);
  }
}

// Decompresses every gzip member of the source, in turn, into `out`. Anything but one or more
// whole members fails: no gzip data, a damaged or truncated member, trailing bytes, a BGZF file
// without its end-of-file block.
CopyOutcome decompressMembers(int in, CopyOutput& out, const platform::StopRequest& stop,
                              platform::InflateEngine engine, platform::WorkerPool* helpers) {
  // The inflate ends alike for a stop, a read failure and a write failure: the source and the
  // sink keep which it was.
  CopyOutcome ended{CopyOutcome::Kind::stopped};
  const platform::InflateSource source = [in, &stop, &ended](std::span<unsigned char> buffer) -> std::ptrdiff_t {
    if (stop.stopAt(platform::Checkpoint::copyBlock)) return -1;
    const ssize_t n = readSome(in, buffer.data(), buffer.size());
    if (n < 0) ended = readFailed(errno);
    return n;
  };
  const platform::InflateSink sink = [&out, &ended](std::span<const unsigned char> bytes) {
    if (out.write(bytes.data(), bytes.size())) return true;
    ended = writeFailed(errno);
    return false;
  };
  platform::InflateOutcome outcome;
  if (helpers != nullptr) {
    // BGZF members go to the run's workers when they are free.
    struct Workers final : platform::InflateHelpers {
      explicit Workers(platform::WorkerPool& pool) : pool(pool) {}
      bool free() override { return pool.hasFreeProcessor(); }
      void run(std::function<void()> task) override { pool.submit(std::move(task)); }
      platform::WorkerPool& pool;
    } workers(*helpers);
    outcome = out.inRing() ? platform::inflateGzipMembersInParallel(engine, source, out, workers)
                           : platform::inflateGzipMembersInParallel(engine, source, sink, workers);
  } else {
    const std::unique_ptr<platform::Inflater> inflater = platform::makeInflater(engine);
    outcome = out.inRing() ? platform::inflateGzipMembers(*inflater, source, out)
                           : platform::inflateGzipMembers(*inflater, source, sink);
  }
  switch (outcome) {
    case platform::InflateOutcome::complete: return {CopyOutcome::Kind::made};
    case platform::InflateOutcome::notGzipData: return {CopyOutcome::Kind::notGzipData};
    case platform::InflateOutcome::cutShort: return {CopyOutcome::Kind::cutShort};
    case platform::InflateOutcome::damaged: return {CopyOutcome::Kind::damaged};
    case platform::InflateOutcome::stopped: break;
  }
  return ended;
}

// Appends the content of `sourcePath` to `out`, decompressed or unchanged. Only a regular file
// is read: a FIFO or a device would block the copy, or never end.
CopyOutcome appendSource(const std::string& sourcePath, bool decompress, CopyOutput& out,
                         const platform::StopRequest& stop, platform::InflateEngine engine,
                         platform::WorkerPool* helpers, SourceSeen& seen) {
  const platform::RegularFileOpening opening = platform::openRegularFileForReading(sourcePath);
  if (opening.notRegular) return {CopyOutcome::Kind::notRegularFile};
  FileDescriptor in(opening.fd);
  if (in.get() < 0) return readFailed(opening.error);
  struct stat status {};
  if (::fstat(in.get(), &status) != 0) return readFailed(errno);
  seen = {static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec)};
  return decompress ? decompressMembers(in.get(), out, stop, engine, helpers) : copyBytes(in.get(), out, stop);
}

// Appends every source in turn to `out`.
CopyOutcome appendSources(const std::string& dir, const std::vector<std::string>& sources, CopyOutput& out,
                          const CopyPlace& place, const platform::StopRequest& stop, platform::InflateEngine engine) {
  std::vector<SourceSeen> seen(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    CopyOutcome copied = appendSource(dir + "/" + sources[i], isCompressedName(sources[i]), out, stop, engine,
                                      place.processors, seen[i]);
    if (copied.kind != CopyOutcome::Kind::made) {
      copied.failedSource = i;
      return copied;
    }
  }
  return {CopyOutcome::Kind::made, {}, 0, std::move(seen)};
}

CopyOutcome writeCopy(const std::string& dir, const std::vector<std::string>& sources, const std::string& copyPath,
                      platform::GrowingFile& growing, const CopyPlace& place, const platform::StopRequest& stop,
                      platform::InflateEngine engine) {
  platform::WorkerPool::Processor processor(place.processors);
  if (!place.nameCopy) {
    growing.beginRing(place.ringBytes);
    CopyOutput out(-1, growing, processor, fillsRingPastTheCache(place.processors));
    return appendSources(dir, sources, out, place, stop, engine);
  }
  // A working copy lives for one analysis: no need to wait for the disk. Patient data: owner only.
  platform::AtomicFileWriter file(copyPath, platform::AtomicFileWriter::Durability::cacheOnly, 0600);
  if (!file.open()) return {CopyOutcome::Kind::writeFailed, file.failure()};
  if (!growing.begin(file.fd())) return writeFailed(errno);
  CopyOutput out(file.fd(), growing, processor, false);
  CopyOutcome outcome = appendSources(dir, sources, out, place, stop, engine);
  if (outcome.kind == CopyOutcome::Kind::made && !file.commit()) return {CopyOutcome::Kind::writeFailed, file.failure()};
  return outcome;
}

}  // namespace

CopyOutcome makeReadCopy(const std::string& dir, const std::vector<std::string>& sources, const std::string& copyPath,
                         platform::GrowingFile& growing, const CopyPlace& place, const platform::StopRequest& stop,
                         platform::InflateEngine engine) noexcept {
  CopyOutcome outcome;
  try {
    outcome = writeCopy(dir, sources, copyPath, growing, place, stop, engine);
  } catch (...) {  // out of memory for a path, a ring or an inflater: this input is not prepared
    outcome.kind = CopyOutcome::Kind::outOfMemory;  // taking no memory to say so
  }
  return outcome;
}

std::string copyFailureMessage(const std::string& source, const std::string& copyPath, const CopyOutcome& outcome) {
  switch (outcome.kind) {
    case CopyOutcome::Kind::made:
    case CopyOutcome::Kind::stopped: return {};
    case CopyOutcome::Kind::notRegularFile: return "Cannot read " + source + ": not a regular file.\n";
    case CopyOutcome::Kind::readFailed: return "Cannot read " + source + ": " + outcome.reason + ".\n";
    case CopyOutcome::Kind::writeFailed: return "Cannot write " + copyPath + ": " + outcome.reason + ".\n";
    case CopyOutcome::Kind::outOfMemory: return "Cannot write " + copyPath + ": " + std::strerror(ENOMEM) + ".\n";
    case CopyOutcome::Kind::notGzipData: return "Cannot decompress " + source + ": not gzip data.\n";
    case CopyOutcome::Kind::cutShort: return "Cannot decompress " + source + ": cut short.\n";
    case CopyOutcome::Kind::damaged: return "Cannot decompress " + source + ": damaged gzip data.\n";
  }
  return {};
}

}  // namespace tavlo
