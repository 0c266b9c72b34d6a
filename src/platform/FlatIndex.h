#pragma once

#include <cstdint>
#include <vector>

namespace tavlo::platform {

// A hash table from keys the caller keeps elsewhere to numbers, in one flat array: a slot holds
// a key's hash, the key's own number (the caller's name for it) and the number stored for it.
// Saving a document looks up hundreds of thousands of texts and objects; a table of nodes spent
// most of that time chasing pointers and freeing its nodes one by one.
class FlatIndex {
 public:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  // The number stored for the key numbered `key` whose hash is `hash`; `sameKey(other)` says
  // whether the key numbered `other` equals it. A key not found is added with kAbsent, which the
  // caller then replaces; the reference holds until the next call.
  template <class SameKey>
  std::uint32_t& find(std::uint64_t hash, std::uint32_t key, const SameKey& sameKey) {
    if (2 * (m_used + 1) > m_slots.size()) grow();
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = m_slots[at];
      if (slot.key == kAbsent) {
        ++m_used;
        slot = {hash, key, kAbsent};
        return slot.value;
      }
      if (slot.hash == hash && sameKey(slot.key)) return slot.value;
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t key = kAbsent;  // kAbsent: the slot is free
    std::uint32_t value = kAbsent;
  };

  void grow() {
    std::vector<Slot> old(m_slots.empty() ? 16 : 2 * m_slots.size());
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
      if (slot.key == kAbsent) continue;
      std::size_t at = slot.hash & mask;
      while (m_slots[at].key != kAbsent) at = (at + 1) & mask;
      m_slots[at] = slot;
    }
  }

  std::vector<Slot> m_slots;  // a power of two in size, at most half used
  std::size_t m_used = 0;
};

}  // namespace tavlo::platform
