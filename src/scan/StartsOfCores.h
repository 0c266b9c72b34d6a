#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavlo {

// Where the cores met in one read start, by core id: a small open-addressing table whose slots
// of earlier reads count as empty, so that clearing it costs nothing and its size follows the
// cores a read meets, not the cores a panel has.
class StartsOfCores {
 public:
  StartsOfCores();

  void clear();
  // The start entered for `id` since the last clear, or nullptr. Inline: the one pass asks it
  // at every core it finds.
  std::ptrdiff_t* find(std::uint32_t id) {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t k = slotOf(id);; k = (k + 1) & mask) {
      Slot& slot = m_slots[k];
      if (slot.generation != m_generation) return nullptr;
      if (slot.id == id) return &slot.start;
    }
  }
  // Enters or replaces the start of `id`.
  void enter(std::uint32_t id, std::ptrdiff_t start) {
    if (std::ptrdiff_t* entered = find(id))
      *entered = start;
    else
      enterNew(id, start);
  }
  // Enters the start of an `id` that find has just not found.
  void enterNew(std::uint32_t id, std::ptrdiff_t start);

 private:
  struct Slot {
    std::uint32_t generation = 0;  // the slot is in use when this is the current one
    std::uint32_t id = 0;
    std::ptrdiff_t start = 0;
  };

  std::size_t slotOf(std::uint32_t id) const { return (id * 0x9E3779B1u) >> m_shift; }
  void grow();

  std::vector<Slot> m_slots;  // a power of two, at most half of them in use
  int m_shift;
  std::size_t m_used = 0;
  std::uint32_t m_generation = 1;
};

}  // namespace tavlo
