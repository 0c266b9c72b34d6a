#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace tavlo::platform {

// A buffer of `kCachedBufferBytes` taken from the buffers that copies before it gave back, or
// made new when none is free; given back when it goes. A run directory's patients each inflate
// through a few such buffers on threads of their own: buffers of this size come straight from
// the system and go straight back to it, so without the cache every page of them would be a
// page fault again for every patient. An empty buffer (default-constructed) holds nothing.
class CachedBuffer {
 public:
  static constexpr std::size_t kCachedBufferBytes = std::size_t{1} << 20;

  CachedBuffer() = default;
  // Takes a buffer (throws std::bad_alloc when none can be made).
  static CachedBuffer take();
  ~CachedBuffer();
  CachedBuffer(CachedBuffer&& other) noexcept = default;
  CachedBuffer& operator=(CachedBuffer&& other) noexcept;
  CachedBuffer(const CachedBuffer&) = delete;
  CachedBuffer& operator=(const CachedBuffer&) = delete;

  std::span<unsigned char> bytes() const { return {m_bytes.get(), m_bytes ? kCachedBufferBytes : 0}; }
  unsigned char* data() const { return m_bytes.get(); }
  std::size_t size() const { return m_bytes ? kCachedBufferBytes : 0; }

 private:
  explicit CachedBuffer(std::unique_ptr<unsigned char[]> bytes) : m_bytes(std::move(bytes)) {}
  void giveBack() noexcept;

  std::unique_ptr<unsigned char[]> m_bytes;
};

}  // namespace tavlo::platform
