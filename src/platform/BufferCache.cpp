#include "platform/BufferCache.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tavlo::platform {
namespace {

// As many as the copies of a job use at once: two copies and four made ahead, each with an
// input and an output buffer, and the parallel inflater's second input.
constexpr std::size_t kMostKept = 16;

struct FreeBuffers {
  std::mutex mutex;
  std::vector<std::unique_ptr<unsigned char[]>> buffers;
};

FreeBuffers& freeBuffers() {
  static FreeBuffers cache;
  return cache;
}

}  // namespace

CachedBuffer CachedBuffer::take() {
  FreeBuffers& cache = freeBuffers();
  {
    const std::lock_guard lock(cache.mutex);
    if (!cache.buffers.empty()) {
      CachedBuffer buffer(std::move(cache.buffers.back()));
      cache.buffers.pop_back();
      return buffer;
    }
  }
  return CachedBuffer(std::make_unique_for_overwrite<unsigned char[]>(kCachedBufferBytes));
}

CachedBuffer::~CachedBuffer() { giveBack(); }

CachedBuffer& CachedBuffer::operator=(CachedBuffer&& other) noexcept {
  if (this != &other) {
    giveBack();
    m_bytes = std::move(other.m_bytes);
  }
  return *this;
}

void CachedBuffer::giveBack() noexcept {
  if (!m_bytes) return;
  FreeBuffers& cache = freeBuffers();
  const std::lock_guard lock(cache.mutex);
  if (cache.buffers.size() >= kMostKept) {
    m_bytes.reset();
    return;
  }
  try {
    cache.buffers.push_back(std::move(m_bytes));
  } catch (...) {  // no room to keep it: it goes
    m_bytes.reset();
  }
}

}  // namespace tavlo::platform
