#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

#include "platform/FilePtr.h"
#include "platform/SerialQueue.h"

namespace tavlo::platform {

// Writes a stream's pieces on a thread of its own, in the order given, so that whoever makes
// them waits for the disk only while kQueued pieces are waiting for it already.
class BackgroundFileWriter {
 public:
  explicit BackgroundFileWriter(FilePtr file) : m_file(std::move(file)) {}
  ~BackgroundFileWriter() { close(); }
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  void write(std::string piece);
  // The error number of the first piece that could not be written; 0 while there is none.
  int failure() const { return m_error.load(std::memory_order_acquire); }
  // Waits for every piece and closes the stream: 0, or the error number of the first failure.
  int close();

 private:
  static constexpr std::size_t kQueued = 4;
  void fail(int error);

  FilePtr m_file;
  std::mutex m_mutex;
  std::condition_variable m_written;
  std::size_t m_queued = 0;
  std::atomic<int> m_error{0};
  bool m_closed = false;
  SerialQueue m_queue{"tavlo.file-writer"};  // last: drained before the rest goes
};

}  // namespace tavlo::platform
