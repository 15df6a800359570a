#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A set of pointers for the views' per-step bookkeeping: open addressing with
// linear probing, no allocation per entry, and clear() keeps the table, so a
// set filled and emptied again and again allocates only while it grows.
// Pointers are compared, never followed; null is not a valid entry.
template <class T>
class PointerSet {
public:
    bool contains(const T* p) const
    {
        if (!p || m_count == 0)
            return false;
        for (std::size_t i = slotOf(p);; i = (i + 1) & m_mask) {
            if (m_slots[i] == p)
                return true;
            if (!m_slots[i])
                return false;
        }
    }

    // Adds p (null is ignored). May throw std::bad_alloc when the table grows
    // (the set is unchanged then).
    void insert(const T* p)
    {
        if (!p || contains(p))
            return;
        if ((m_count + 1) * 10 > m_slots.size() * 7)
            grow();
        place(p);
        m_count++;
    }

    // Empties the set; the table stays for the next entries.
    void clear()
    {
        if (m_count == 0)
            return;
        std::fill(m_slots.begin(), m_slots.end(), nullptr);
        m_count = 0;
    }

    std::size_t size() const { return m_count; }

private:
    std::size_t slotOf(const T* p) const
    {
        // Fibonacci hashing of the address (the low bits of which are alike).
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }

    void place(const T* p)
    {
        std::size_t i = slotOf(p);
        while (m_slots[i])
            i = (i + 1) & m_mask;
        m_slots[i] = p;
    }

    void grow()
    {
        std::vector<const T*> old(m_slots.empty() ? 64 : m_slots.size() * 2, nullptr);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const T* p : old)
            if (p)
                place(p);
    }

    std::vector<const T*> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};
