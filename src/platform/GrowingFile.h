#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace tavlo::platform {

// Bytes that one thread writes while another reads what has been written so far: the writer
// says how far it got and how it ended, the reader waits for the bytes beyond those it has.
//
// Either a file or a ring in memory. A file is written by its writer and announced here; its
// reader reads through a descriptor of its own (duplicated from the writer's), so the writer may
// close its own, or the file lose its name, while it reads. A ring holds bytes nobody but its
// one reader will ever see: it never touches the disk, holds at most its capacity, and the
// writer waits while it is full.
class GrowingFile {
 public:
  GrowingFile() = default;
  ~GrowingFile();
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  // The writer's side. begin() takes the file, open for reading and writing, before the first
  // byte; false (errno set) when it cannot be duplicated. beginRing() makes the ring instead
  // (throws std::bad_alloc). end() says that no byte follows: `complete` when the bytes are
  // whole, false when writing failed or stopped. Bytes that never began can still end, so that
  // their reader stops waiting.
  [[nodiscard]] bool begin(int fd);
  void beginRing(std::size_t capacity);
  // A file: its first `size` bytes are written.
  void grewTo(std::uint64_t size);
  // A ring, written in place: ringRoom() waits while the ring is full, then gives the free
  // bytes that follow one another; ringFilled() says how many of them are written. Once the
  // reader has left, the whole ring is room and what is written is dropped at once.
  // ringRoomNow() gives the room without waiting: empty while the ring is full.
  std::span<unsigned char> ringRoom();
  std::span<unsigned char> ringRoomNow();
  void ringFilled(std::size_t count);
  void end(bool complete);

  // The reader's side: reads up to `size` bytes at `offset`, waiting while none are written
  // there yet; a ring is read in order, each byte once, `offset` being where the last read
  // ended. The bytes read; 0 at the end of complete bytes; -1 with errno when reading failed,
  // or with ECANCELED once the bytes have ended incomplete.
  ssize_t readAt(std::uint64_t offset, void* buffer, std::size_t size);
  // The reader reads no further: a ring's writer no longer waits for it.
  void leave();
  // Whether the writer has said that the bytes ended without being whole.
  bool endedIncomplete();

 private:
  ssize_t readRing(std::uint64_t offset, void* buffer, std::size_t size);
  std::span<unsigned char> roomUnderLock();

  std::mutex m_mutex;
  std::condition_variable m_grew;
  std::condition_variable m_drained;  // a ring's writer waits here for room
  int m_fd = -1;
  std::unique_ptr<unsigned char[]> m_ring;
  std::size_t m_capacity = 0;
  std::uint64_t m_size = 0;  // written
  std::uint64_t m_read = 0;  // a ring's bytes before it are free again
  bool m_ended = false;
  bool m_complete = false;
  bool m_left = false;
};

}  // namespace tavlo::platform
