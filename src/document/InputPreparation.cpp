#include "document/InputPreparation.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include "document/FastqNames.h"
#include "platform/AtomicFileWriter.h"
#include "platform/PathNames.h"
#include "platform/RegularFile.h"

namespace tavlo {
namespace {

// Read and write in 1 MiB pieces: large enough for few system calls on multi-gigabyte
// inputs, small enough that two preparations at once stay light.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// zlib's largest window (15) plus 16: accept the gzip wrapper only.
constexpr int kGzipWindowBits = 15 + 16;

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

// Copies the whole source into `out`, unchanged.
bool copyBytes(int in, int out, const platform::StopRequest& stop) {
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kBufferSize]);
  if (!buffer) return false;
  for (;;) {
    if (stop.stopAt(platform::Checkpoint::copyBlock)) return false;
    ssize_t n = readSome(in, buffer.get(), kBufferSize);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!platform::writeAll(out, buffer.get(), static_cast<std::size_t>(n))) return false;
  }
}

// How a decompression ended; the kinds of damage are told apart for the messages.
enum class Inflated {
  whole,       // one or more whole members, and nothing after them
  notGzip,     // no gzip header where a member must begin (also bytes after the last member)
  cutShort,    // the data ends inside a member, or a BGZF file lacks its end-of-file block
  damaged,     // an inflate error, a wrong CRC or length
  readFailed,  // the source could not be read
  writeFailed, // the copy could not be written, or no memory for the buffers
  stopped,     // the run was asked to stop
};

// BGZF (members with the "BC" extra subfield, as many sequencing tools write) ends in an empty
// member, its end-of-file block: a file cut at a member boundary still inflates whole, so only
// that block shows it is complete.
bool holdsBgzfSubfield(const gz_header& header) {
  if (header.extra == Z_NULL) return false;
  const std::size_t length = std::min<std::size_t>(header.extra_len, header.extra_max);
  for (std::size_t at = 0; at + 4 <= length;) {
    const std::size_t subfieldLength = header.extra[at + 2] | std::size_t{header.extra[at + 3]} << 8;
    if (header.extra[at] == 'B' && header.extra[at + 1] == 'C' && subfieldLength == 2) return true;
    at += 4 + subfieldLength;
  }
  return false;
}

// Decompresses every gzip member of the source, in turn, into `out`. Anything but one or more
// whole members is refused: no gzip data, a damaged or truncated member, trailing bytes.
Inflated decompressMembers(int in, int out, const platform::StopRequest& stop) {
  std::unique_ptr<unsigned char[]> input(new (std::nothrow) unsigned char[kBufferSize]);
  std::unique_ptr<unsigned char[]> output(new (std::nothrow) unsigned char[kBufferSize]);
  if (!input || !output) return Inflated::writeFailed;
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return Inflated::writeFailed;
  struct End {
    z_stream* stream;
    ~End() { inflateEnd(stream); }
  } end{&stream};
  // The first member's header, with its extra field, tells whether the file is BGZF; of later
  // members only whether their header was complete is kept.
  std::array<unsigned char, 64> firstExtra{};
  gz_header first{};
  first.extra = firstExtra.data();
  first.extra_max = static_cast<uInt>(firstExtra.size());
  gz_header later{};
  gz_header* current = &first;
  if (inflateGetHeader(&stream, current) != Z_OK) return Inflated::writeFailed;
  bool memberEnded = false;  // the last byte consumed closed a member
  bool lastMemberEmpty = false;
  for (;;) {
    if (stream.avail_in == 0) {
      if (stop.stopAt(platform::Checkpoint::copyBlock)) return Inflated::stopped;
      ssize_t n = readSome(in, input.get(), kBufferSize);
      if (n < 0) return Inflated::readFailed;
      if (n == 0) {  // the end of the file must fall between members
        if (!memberEnded) return current == &first && stream.total_in == 0 ? Inflated::notGzip : Inflated::cutShort;
        return holdsBgzfSubfield(first) && !lastMemberEmpty ? Inflated::cutShort : Inflated::whole;
      }
      stream.next_in = input.get();
      stream.avail_in = static_cast<uInt>(n);
    }
    if (memberEnded) {
      // More bytes follow a member: they must form the next member.
      current = &later;
      if (inflateReset(&stream) != Z_OK || inflateGetHeader(&stream, current) != Z_OK) return Inflated::writeFailed;
      memberEnded = false;
    }
    stream.next_out = output.get();
    stream.avail_out = static_cast<uInt>(kBufferSize);
    int status = inflate(&stream, Z_NO_FLUSH);
    // With input and room for output at hand, anything but progress is damage: in the header,
    // the bytes are no gzip data at all.
    if (status != Z_OK && status != Z_STREAM_END) return current->done == 0 ? Inflated::notGzip : Inflated::damaged;
    if (!platform::writeAll(out, output.get(), kBufferSize - stream.avail_out)) return Inflated::writeFailed;
    if (status == Z_STREAM_END) {
      memberEnded = true;
      lastMemberEmpty = stream.total_out == 0;
    }
  }
}

enum class Copied { made, notRegularFile, failed };

// Writes the copy of `sourcePath` at `copyPath` by way of a temporary file beside it, which
// replaces the copy path only once it is complete. Only a regular file is read: a FIFO or a
// device would block the copy, or never end.
Copied writeCopy(const std::string& sourcePath, const std::string& copyPath, bool decompress,
                 const platform::StopRequest& stop) {
  const platform::RegularFileOpening opening = platform::openRegularFileForReading(sourcePath);
  if (opening.notRegular) return Copied::notRegularFile;
  FileDescriptor in(opening.fd);
  if (in.get() < 0) return Copied::failed;
  // A working copy lives for one analysis: no need to wait for the disk. Patient data: owner only.
  platform::AtomicFileWriter out(copyPath, platform::AtomicFileWriter::Durability::cacheOnly, 0600);
  if (!out.open()) return Copied::failed;
  const bool written = decompress ? decompressMembers(in.get(), out.fd(), stop) == Inflated::whole
                                  : copyBytes(in.get(), out.fd(), stop);
  return written && out.commit() ? Copied::made : Copied::failed;
}

// Makes the copy of one input.
Copied prepareOne(const std::string& dir, const std::string& name, const platform::StopRequest& stop) noexcept {
  try {
    return writeCopy(dir + "/" + name, copyPathForInput(dir, name), isCompressedName(name), stop);
  } catch (...) {  // out of memory for a path: this input is not prepared
    return Copied::failed;
  }
}

std::string failureMessage(const std::string& dir, const std::string& name, Copied copied) {
  const std::string source = dir + "/" + name;
  if (copied == Copied::notRegularFile) return "Cannot read " + source + ": not a regular file.\n";
  return (isCompressedName(name) ? "Cannot decompress " : "Cannot copy ") + source + ".\n";
}

}  // namespace

std::string copyPathForInput(const std::string& dir, const std::string& name) {
  std::string copyName = isCompressedName(name) ? name.substr(0, name.size() - kGzipSuffix.size()) : name;
  return dir + "/_" + copyName;
}

bool prepareFilesForMainRoutineUsingDir(const std::string& dir, const std::vector<std::string>& files,
                                        std::vector<std::string>& copyPaths, std::string& message,
                                        const platform::StopRequest& stop) {
  copyPaths.clear();
  message.clear();
  if (files.size() != 2) {
    message = "Two input files are needed, read 1 and read 2.\n";
    return false;
  }
  // Both copies at once: for compressed inputs the time is in inflating, which one core does
  // per file.
  Copied read2 = Copied::failed;
  std::thread read2Thread;
  try {
    read2Thread = std::thread([&] { read2 = prepareOne(dir, files[1], stop); });
  } catch (const std::system_error&) {
    read2 = prepareOne(dir, files[1], stop);  // no thread to be had: one after the other
  }
  const Copied read1 = prepareOne(dir, files[0], stop);
  if (read2Thread.joinable()) read2Thread.join();

  copyPaths = {copyPathForInput(dir, files[0]), copyPathForInput(dir, files[1])};
  if (read1 == Copied::made && read2 == Copied::made && !stop.stopRequested()) return true;
  if (!stop.stopRequested()) {
    if (read1 != Copied::made) message += failureMessage(dir, files[0], read1);
    if (read2 != Copied::made) message += failureMessage(dir, files[1], read2);
  }
  // A pair with one good copy is no input either: leave nothing that looks prepared.
  if (read1 == Copied::made) ::unlink(copyPaths[0].c_str());
  if (read2 == Copied::made) ::unlink(copyPaths[1].c_str());
  return false;
}

}  // namespace tavlo
