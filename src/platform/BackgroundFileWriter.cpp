/*
 * Pieces pass through a serial queue to the stream, and the first error is kept for failure() and
 * close().
 */
#include "platform/BackgroundFileWriter.h"

#include <cerrno>
#include <cstdio>

namespace tavlo::platform {

void BackgroundFileWriter::fail(int error) {
  int none = 0;
  // Swaps only while m_error is 0, so a later error never replaces the first.
  m_error.compare_exchange_strong(none, error == 0 ? EIO : error, std::memory_order_acq_rel);
}

void BackgroundFileWriter::write(std::string piece) {
  {
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_queued < kQueued; });
    ++m_queued;
  }
  m_queue.async([this, piece = std::move(piece)] {
    // After a failure, pieces are dropped but still counted down, so a blocked write() wakes.
    if (failure() == 0 && std::fwrite(piece.data(), 1, piece.size(), m_file.get()) != piece.size()) fail(errno);
    {
      const std::lock_guard lock(m_mutex);
      --m_queued;
    }
    m_written.notify_all();
  });
}

int BackgroundFileWriter::close() {
  if (m_closed) return failure();
  m_closed = true;
  m_queue.sync([] {});
  if (m_file && std::fclose(m_file.release()) != 0) fail(errno);
  return failure();
}

}  // namespace tavlo::platform
