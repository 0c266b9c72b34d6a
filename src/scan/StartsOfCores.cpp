/*
 * Fills, empties and grows an open-addressing table whose slots count as used while they carry the
 * current generation. Emptying it moves on to the next generation and leaves the slots alone.
 * Growth keeps at least half the slots free, so a probe meets a free one and ends.
 */
#include "scan/StartsOfCores.h"

#include <algorithm>

namespace tavlo {

namespace {

constexpr int kFirstSlotBits = 6;  // 64 slots: more than most reads meet

}  // namespace

StartsOfCores::StartsOfCores() : m_slots(std::size_t{1} << kFirstSlotBits), m_shift(32 - kFirstSlotBits) {}

void StartsOfCores::clear() {
  m_used = 0;
  if (++m_generation == 0) {  // after 2^32 clears: no slot of old may look current
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_generation = 1;
  }
}

void StartsOfCores::enterNew(std::uint32_t id, std::ptrdiff_t start) {
  // Comes before the mask and slotOf, which change with the size: entry 33 of 64 slots gives 66 >
  // 64.
  if (2 * (m_used + 1) > m_slots.size()) grow();
  const std::size_t mask = m_slots.size() - 1;
  std::size_t k = slotOf(id);
  while (m_slots[k].generation == m_generation) k = (k + 1) & mask;
  m_slots[k] = {m_generation, id, start};
  ++m_used;
}

void StartsOfCores::grow() {
  std::vector<Slot> old(m_slots.size() * 2);
  old.swap(m_slots);
  // Twice the slots take one more hash bit: 26 becomes 25 at the first growth.
  --m_shift;
  const std::size_t mask = m_slots.size() - 1;
  for (const Slot& slot : old) {
    if (slot.generation != m_generation) continue;
    std::size_t k = slotOf(slot.id);
    while (m_slots[k].generation == m_generation) k = (k + 1) & mask;
    m_slots[k] = slot;
  }
}

}  // namespace tavlo
