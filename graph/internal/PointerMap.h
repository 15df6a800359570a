#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/BlockPool.h"
#include "graph/internal/Prefetch.h"

// A hash map from pointers to small values, for the graph's bookkeeping (the
// node of each element, copies and numbers while copying and writing). Open
// addressing with linear probing: no allocation per entry, and none at all
// until the first entry (many maps of a rewriting step stay empty or are made
// and dropped per step). A map of a few entries keeps its table inside
// itself (the first table size) and allocates nothing at all; a large table
// comes zeroed from the system (zx::allocateZeroedTable). Keys are
// compared, never followed, so any pointer value may be asked about; the
// null pointer is not a valid key.
template <class K, class V>
class PointerMap {
    static_assert(std::is_trivially_copyable_v<V>, "values are kept in place and copied as bytes");

public:
    PointerMap() = default;
    PointerMap(const PointerMap&) = delete;
    PointerMap& operator=(const PointerMap&) = delete;
    // Moving takes the entries over (the moved-from map is empty).
    PointerMap(PointerMap&& other) noexcept { swap(other); }
    PointerMap& operator=(PointerMap&& other) noexcept
    {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }
    void swap(PointerMap& other) noexcept
    {
        // Only a table in use is read: the inline one is filled when it
        // becomes the table.
        const bool mine = m_slots == m_inline, theirs = other.m_slots == other.m_inline;
        if (mine && theirs)
            std::swap_ranges(m_inline, m_inline + minimumSize, other.m_inline);
        else if (mine)
            std::copy(m_inline, m_inline + minimumSize, other.m_inline);
        else if (theirs)
            std::copy(other.m_inline, other.m_inline + minimumSize, m_inline);
        std::swap(m_heap, other.m_heap);
        std::swap(m_size, other.m_size);
        std::swap(m_mask, other.m_mask);
        std::swap(m_shift, other.m_shift);
        std::swap(m_count, other.m_count);
        std::swap(m_byAddress, other.m_byAddress);
        std::swap(m_inAddressOrder, other.m_inAddressOrder);
        m_slots = tableOf();
        other.m_slots = other.tableOf();
    }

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
        if (m_slots)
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
        if ((m_count + 1) * 10 > m_size * 7)
            resize(m_size ? m_size * 2 : minimumSize);
        place(k, v);
        m_count++;
    }

    // Stores v for k, which the caller knows is not in the map (a new
    // element): no search for an old entry. Throws as insert does.
    void insertNew(K k, const V& v)
    {
        if ((m_count + 1) * 10 > m_size * 7)
            resize(m_size ? m_size * 2 : minimumSize);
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
        m_slots[i] = empty();
        m_count--;
        return true;
    }

    // Room for n entries without growing.
    void reserve(std::size_t n)
    {
        if (!n)
            return;
        std::size_t size = m_size ? m_size : minimumSize;
        while (n * 10 > size * 7)
            size *= 2;
        if (size != m_size)
            resize(size);
    }

    // Removes every entry and gives the table back; never fails.
    void clear()
    {
        m_heap.reset();
        m_slots = nullptr;
        m_size = 0;
        setShape(0);
        m_count = 0;
        m_inAddressOrder = m_byAddress;
    }

    // Removes every entry; a small table keeps its room (nothing is
    // allocated or freed), a big one is given back as clear() does.
    void reset()
    {
        if (m_size > 256) {
            clear();
            return;
        }
        if (m_count)
            emptyTable();
        m_count = 0;
        m_inAddressOrder = m_byAddress;
    }

    std::size_t size() const { return m_count; }

    // The farthest any entry lies from the slot its key points to: what the
    // slowest lookup walks.
    std::size_t longestProbe() const
    {
        std::size_t longest = 0;
        for (std::size_t i = 0; i < m_size; i++)
            if (m_slots[i].key)
                longest = std::max(longest, (i - slotOf(m_slots[i].key)) & m_mask);
        return longest;
    }

    // Keys made one after another (a graph's new elements, which malloc
    // mostly places one after another) go to neighbouring slots: the slot
    // keeps the address's order within each window of the table's size (in
    // units of 16 bytes), and only the windows are spread by hashing. Call it
    // while the map is empty.
    //
    // Address order can crowd: runs of keys with one stride (a pool's chunks
    // of one kind of element) from several windows can land on the same
    // slots and merge into runs that every later key of that stretch has to
    // walk. The moment an entry lands crowdedRun or more slots from its slot,
    // the map gives up the address order and spreads its entries by hashing,
    // in the same table (so even an insert after reserve() that must not fail
    // may do it), until clear() or reset(). The longest probe thus stays
    // bounded whatever the keys' strides.
    void orderByAddress()
    {
        m_byAddress = true;
        m_inAddressOrder = true;
    }

private:
    static constexpr std::size_t minimumSize = 16;
    // How far from its slot an entry may land in address order before the
    // map counts as crowded (hashed entries at the highest load stay well
    // below that).
    static constexpr std::size_t crowdedRun = 64;

    struct Slot {
        K key;
        V value;
    };
    static Slot empty() { return Slot{nullptr, V()}; }
    // A table of the heap, given back with its size.
    struct TableRelease {
        std::size_t size = 0;
        void operator()(Slot* table) const noexcept { zx::releaseZeroedTable(table, size * sizeof(Slot)); }
    };
    using HeapTable = std::unique_ptr<Slot, TableRelease>;
    // Every slot of the table as empty() makes it: all bytes zero (a null key
    // and a zero value), in one block write.
    static void emptySlots(Slot* table, std::size_t size)
    {
        static_assert(std::is_pointer_v<K> && std::is_scalar_v<V>, "zero bytes are the empty slot");
        std::memset(static_cast<void*>(table), 0, size * sizeof(Slot));
    }
    // The same for the table in use, whose slots without a key are all zero
    // already: the first table is emptied slot by slot, which costs less than
    // the block write's string instruction (a rewriting step empties several
    // such maps).
    void emptyTable()
    {
        if (m_size != minimumSize) {
            emptySlots(m_slots, m_size);
            return;
        }
        for (std::size_t i = 0; i < minimumSize; i++)
            if (m_slots[i].key)
                m_slots[i] = empty();
    }
    // Where the entries are, by the size and the heap table.
    Slot* tableOf() { return m_size == 0 ? nullptr : m_heap ? m_heap.get() : m_inline; }

    std::size_t slotOf(K k) const
    {
        // Fibonacci hashing of the address: its low bits are alignment zeros.
        std::uint64_t a = reinterpret_cast<std::uintptr_t>(k);
        if (!m_inAddressOrder)
            return static_cast<std::size_t>((a * golden) >> m_shift);
        a >>= 4;
        std::uint64_t window = a >> (64 - m_shift);
        return static_cast<std::size_t>((a + ((window * golden) >> m_shift)) & m_mask);
    }
    static constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ull;
    // The odd multiplier's inverse modulo 2^64 (Newton's iteration doubles
    // the correct low bits each time): the hashed key, whole, gives the key
    // back.
    static constexpr std::uint64_t goldenInverse = [] {
        std::uint64_t x = golden;
        for (int i = 0; i < 6; i++)
            x *= 2 - golden * x;
        return x;
    }();
    static_assert(golden * goldenInverse == 1);
    static constexpr std::uint64_t placedMark = std::uint64_t(1) << 63;
    static std::uint64_t number(K k) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k)); }
    static K pointer(std::uint64_t n) { return reinterpret_cast<K>(static_cast<std::uintptr_t>(n)); }

    void place(K k, const V& v)
    {
        const std::size_t home = slotOf(k);
        std::size_t i = home;
        while (m_slots[i].key)
            i = (i + 1) & m_mask;
        m_slots[i].key = k;
        m_slots[i].value = v;
        if (m_inAddressOrder && ((i - home) & m_mask) >= crowdedRun)
            spread();
    }

    // The new table is made before the old one is touched: when memory runs
    // out (std::bad_alloc) the map stays as it was. The first table is the
    // one inside the map.
    void resize(std::size_t size) { resize(size, m_inAddressOrder); }
    void resize(std::size_t size, bool inAddressOrder)
    {
        HeapTable heap;
        Slot* table = m_inline;
        if (size != minimumSize || m_slots == m_inline) {
            heap = HeapTable(static_cast<Slot*>(zx::allocateZeroedTable(size * sizeof(Slot))), TableRelease{size});
            table = heap.get();
        } else {
            emptySlots(table, size);
        }
        Slot* old = m_slots;
        const std::size_t oldSize = m_size;
        HeapTable oldHeap = std::move(m_heap);
        m_heap = std::move(heap);
        m_slots = table;
        m_size = size;
        setShape(size);
        m_inAddressOrder = inAddressOrder;
        for (std::size_t i = 0; i < oldSize; i++)
            if (old[i].key)
                place(old[i].key, old[i].value);
    }

    // The same entries, hashed, in the same table; allocates nothing and
    // never fails. Counts the entries itself (it may run while resize() is
    // moving them, before m_count says how many there are).
    [[gnu::cold, gnu::noinline]] void spread() noexcept
    {
        m_inAddressOrder = false;
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < m_size; i++)
            bits |= number(m_slots[i].key);
        if (bits & placedMark)
            spreadBySorting();
        else
            spreadByMarking();
    }

    // Keys of objects never have the top bit set (it is the kernel's half of
    // the address space): an entry moved to its hashed slot is marked with it
    // until every entry is. Each entry not yet moved is taken out and walks
    // from its slot past the moved ones; an empty slot takes it, one not yet
    // moved gives its entry up to it, and that entry walks on. A moved entry
    // only ever passed moved entries, which stay, so no gap opens before it.
    void spreadByMarking() noexcept
    {
        Slot* const s = m_slots;
        for (std::size_t i = 0; i < m_size; i++) {
            if (!s[i].key || (number(s[i].key) & placedMark))
                continue;
            Slot carried = s[i];
            s[i] = empty();
            for (;;) {
                std::size_t j = slotOf(carried.key);
                while (number(s[j].key) & placedMark)
                    j = (j + 1) & m_mask;
                const Slot here = s[j];
                s[j] = Slot{pointer(number(carried.key) | placedMark), carried.value};
                if (!here.key)
                    break;
                carried = here;
            }
        }
        for (std::size_t i = 0; i < m_size; i++)
            if (s[i].key)
                s[i].key = pointer(number(s[i].key) & ~placedMark);
    }

    // The same for keys of any value (any pointer may be a key). Linear
    // probing puts entries sorted by their slot at the slot or just after
    // the one before, so the entries are packed together, sorted, and
    // laid out again in one sweep. While they are sorted each key is kept
    // hashed (multiplied, which the inverse undoes), whose high bits are the
    // slot: the sort compares plain numbers. The sweep starts just after a
    // slot that the new layout leaves empty (found by laying the sorted
    // entries out twice around the table without moving them), so that no
    // run of the new layout wraps past the table's end; then the entries,
    // packed at the end of the table, only ever move towards its start and
    // never onto one not yet moved. The whole table is turned at the end so
    // that the sweep's start lies where it belongs.
    void spreadBySorting() noexcept
    {
        Slot* const s = m_slots;
        const std::size_t size = m_size;
        std::size_t count = 0;
        for (std::size_t i = 0; i < size; i++)
            if (s[i].key)
                s[count++] = Slot{pointer(number(s[i].key) * golden), s[i].value};
        std::sort(s, s + count, [&](const Slot& a, const Slot& b) { return number(a.key) < number(b.key); });
        auto slot = [this](const Slot& e) { return static_cast<std::size_t>(number(e.key) >> m_shift); };
        // Past the last entry laid out from slot 0 on without wrapping: what
        // goes beyond the end takes the first slots.
        std::size_t next = 0;
        for (std::size_t j = 0; j < count; j++)
            next = std::max(slot(s[j]), next) + 1;
        std::size_t start = 0;
        if (next > size) {
            // Second time around, from the slots taken by wrapping: the first
            // slot that no entry reaches is empty in the new layout.
            next -= size;
            for (std::size_t j = 0; j < count && slot(s[j]) <= next; j++)
                next++;
            start = (next + 1) & m_mask;
        }
        // The sweep's order: the entries whose slot is at start or after it,
        // then the others.
        const Slot* firstFromStart =
            std::partition_point(s, s + count, [&](const Slot& e) { return slot(e) < start; });
        std::rotate(s, s + (firstFromStart - s), s + count);
        std::copy_backward(s, s + count, s + size);
        emptySlots(s, size - count);
        next = 0;
        for (std::size_t j = 0, from = size - count; j < count; j++, from++) {
            const Slot e = s[from];
            const std::size_t to = std::max((slot(e) - start) & m_mask, next);
            s[from] = empty();
            s[to] = Slot{pointer(number(e.key) * goldenInverse), e.value};
            next = to + 1;
        }
        std::rotate(s, s + ((size - start) & m_mask), s + size);
    }

    void setShape(std::size_t size)
    {
        m_mask = size ? size - 1 : 0;
        m_shift = 64;
        for (std::size_t s = size; s > 1; s >>= 1)
            m_shift--;
    }

    Slot* m_slots = nullptr;  // m_inline or m_heap; null before the first entry
    std::size_t m_size = 0;
    HeapTable m_heap;
    Slot m_inline[minimumSize];  // filled when it becomes the table
    std::size_t m_mask = 0;
    unsigned m_shift = 64;
    std::size_t m_count = 0;
    bool m_byAddress = false;       // asked for by orderByAddress()
    bool m_inAddressOrder = false;  // the slots' order now
};
