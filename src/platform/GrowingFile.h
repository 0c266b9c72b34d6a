#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace tavlo::platform {

// A file that one thread writes while others read what it has written so far: the writer
// says how far it got and how it ended, a reader waits for the bytes beyond those it has.
// Readers read through a descriptor of their own (duplicated from the writer's), so the writer
// may close its own, or the file lose its name, while they read.
class GrowingFile {
 public:
  GrowingFile() = default;
  ~GrowingFile();
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  // The writer's side. begin() takes the file, open for reading and writing, before the first
  // byte; false (errno set) when it cannot be duplicated. end() says that no byte follows:
  // `complete` when the file is whole, false when writing failed or stopped. A file that never
  // began can still end, so that its readers stop waiting.
  // `privateCopy`: nobody but these readers will ever read the file (it is never named), so
  // what they have read may be freed as they go.
  [[nodiscard]] bool begin(int fd, bool privateCopy = false);
  void grewTo(std::uint64_t size);
  void end(bool complete);

  // The readers' side: reads up to `size` bytes at `offset`, waiting while none are written
  // there yet. The bytes read; 0 at the end of a complete file; -1 with errno when reading
  // failed, or with ECANCELED once the file has ended incomplete.
  ssize_t readAt(std::uint64_t offset, void* buffer, std::size_t size);
  // The readers need none of the bytes before `offset` again. In a private copy they are freed
  // (a hole is punched), so that a large copy read as it is written never waits for the disk to
  // take dirty pages that nobody will read; elsewhere this does nothing.
  void release(std::uint64_t offset);
  // Whether the writer has said that the file ended without being whole.
  bool endedIncomplete();

 private:
  std::mutex m_mutex;
  std::condition_variable m_grew;
  int m_fd = -1;
  std::uint64_t m_size = 0;
  bool m_ended = false;
  bool m_complete = false;
  bool m_private = false;
  std::uint64_t m_released = 0;  // bytes before it are holes
};

}  // namespace tavlo::platform
