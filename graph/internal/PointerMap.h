#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "graph/internal/Prefetch.h"

// A hash map from pointers to small values, for the graph's bookkeeping (the
// node of each element, copies and numbers while copying and writing). Open
// addressing with linear probing: no allocation per entry, and none at all
// until the first entry (many maps of a rewriting step stay empty or are made
// and dropped per step). Keys are compared, never followed, so any pointer
// value may be asked about; the null pointer is not a valid key.
template <class K, class V>
class PointerMap {
public:
    PointerMap() = default;

    // The value stored for k, or null.
    V* find(K k)
    {
        if (!k || !m_count)
            return nullptr;
        for (std::size_t i = slotOf(k);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == k)
                return &m_slots[i].value;
            if (!m_slots[i].key)
                return nullptr;
        }
    }
    const V* find(K k) const { return const_cast<PointerMap*>(this)->find(k); }
    bool contains(K k) const { return find(k) != nullptr; }

    // Asks for the slot where a find or insert of k starts, ahead of it, so
    // that the cache misses of several look-ups overlap. Reads nothing: any
    // key may be given.
    void prefetch(K k) const
    {
        if (!m_slots.empty())
            zx::fetchLine(&m_slots[slotOf(k)]);
    }

    // Stores v for k (replacing a value stored before). k must not be null.
    // Throws std::bad_alloc (the map unchanged) when it must grow and cannot;
    // after reserve(n) it does not grow while it holds at most n entries.
    void insert(K k, const V& v)
    {
        if (V* old = find(k)) {
            *old = v;
            return;
        }
        if ((m_count + 1) * 10 > m_slots.size() * 7)
            resize(m_slots.empty() ? minimumSize : m_slots.size() * 2);
        place(k, v);
        m_count++;
    }

    // Stores v for k, which the caller knows is not in the map (a new
    // element): no search for an old entry. Throws as insert does.
    void insertNew(K k, const V& v)
    {
        if ((m_count + 1) * 10 > m_slots.size() * 7)
            resize(m_slots.empty() ? minimumSize : m_slots.size() * 2);
        place(k, v);
        m_count++;
    }

    // Removes k; false when it was not there.
    bool erase(K k)
    {
        if (!k || !m_count)
            return false;
        std::size_t i = slotOf(k);
        while (m_slots[i].key != k) {
            if (!m_slots[i].key)
                return false;
            i = (i + 1) & m_mask;
        }
        // Backward-shift deletion: move later entries of the probe run into the
        // hole when their home slot allows it, so no tombstones are needed.
        for (std::size_t j = (i + 1) & m_mask; m_slots[j].key; j = (j + 1) & m_mask) {
            std::size_t home = slotOf(m_slots[j].key);
            if (((j - home) & m_mask) >= ((j - i) & m_mask)) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = Slot();
        m_count--;
        return true;
    }

    // Room for n entries without growing.
    void reserve(std::size_t n)
    {
        if (!n)
            return;
        std::size_t size = m_slots.empty() ? minimumSize : m_slots.size();
        while (n * 10 > size * 7)
            size *= 2;
        if (size != m_slots.size())
            resize(size);
    }

    // Removes every entry and gives the table back; never fails.
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        setShape(0);
        m_count = 0;
    }

    // Removes every entry; a small table keeps its room (nothing is
    // allocated or freed), a big one is given back as clear() does.
    void reset()
    {
        if (m_slots.size() > 256) {
            clear();
            return;
        }
        if (m_count)
            std::fill(m_slots.begin(), m_slots.end(), Slot());
        m_count = 0;
    }

    std::size_t size() const { return m_count; }

    // Keys made one after another (a graph's new elements, which malloc
    // mostly places one after another) go to neighbouring slots: the slot
    // keeps the address's order within each window of the table's size (in
    // units of 16 bytes), and only the windows are spread by hashing. Call it
    // while the map is empty.
    void orderByAddress() { m_byAddress = true; }

private:
    static constexpr std::size_t minimumSize = 16;

    struct Slot {
        K key = nullptr;
        V value = V();
    };

    std::size_t slotOf(K k) const
    {
        // Fibonacci hashing of the address: its low bits are alignment zeros.
        std::uint64_t a = reinterpret_cast<std::uintptr_t>(k);
        if (!m_byAddress)
            return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15ull) >> m_shift);
        a >>= 4;
        std::uint64_t window = a >> (64 - m_shift);
        return static_cast<std::size_t>((a + ((window * 0x9E3779B97F4A7C15ull) >> m_shift)) & m_mask);
    }

    void place(K k, const V& v)
    {
        std::size_t i = slotOf(k);
        while (m_slots[i].key)
            i = (i + 1) & m_mask;
        m_slots[i].key = k;
        m_slots[i].value = v;
    }

    // The new table is made before the old one is touched: when memory runs
    // out (std::bad_alloc) the map stays as it was.
    void resize(std::size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        setShape(size);
        for (const Slot& s : old)
            if (s.key)
                place(s.key, s.value);
    }

    void setShape(std::size_t size)
    {
        m_mask = size ? size - 1 : 0;
        m_shift = 64;
        for (std::size_t s = size; s > 1; s >>= 1)
            m_shift--;
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    unsigned m_shift = 64;
    std::size_t m_count = 0;
    bool m_byAddress = false;
};
