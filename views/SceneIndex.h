#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

class Attribute;
class AttributedObject;
class DirectedGraphEdge;
class DirectedGraphVertex;
class OVXobject;

// A graph view's table of its own scene objects: every vertex object and link
// object the view made and has not deleted, under its serial (the value of
// its element's "__link__"), with the element it stands for.
//
// Edges also carry an order number that grows along the graph's edge list, so
// that the place of an edge among the edges joining the same two vertices is
// found from those vertices' own edge lists, without walking the whole graph.
// Edges are only ever appended to an edge list and removed from it, never
// moved, so numbers given in list order stay in list order.
//
// Thread safety: none of its own; it belongs to its view and is used where the
// view changes its scene (the GUI thread, or the interpreter's worker under
// the render lock).
class SceneIndex {
public:
    // The element may be gone by now: its pointers are compared with the
    // graph's elements before anything else is done with them.
    struct Entry {
        OVXobject* node;
        AttributedObject* element;
        DirectedGraphVertex* vertex;  // the element as what it is: one of the
        DirectedGraphEdge* edge;      // two is set
        std::uint64_t order;          // edges only
        std::uint32_t visit;          // the last walk that met it (visiting)
    };

    void clear()
    {
        m_pages.clear();
        forgetPages();
    }
    // Keeps only the entries of the given serials (the others are dropped).
    template <class Serials>
    void keepOnly(const Serials& serials)
    {
        SceneIndex kept;
        for (std::uint32_t s : serials)
            if (Entry* e = find(s))
                kept.put(s, *e);
        std::swap(m_pages, kept.m_pages);
        forgetPages();
    }
    // Enters node for a vertex or an edge (replacing what its serial held).
    void add(OVXobject* node, DirectedGraphVertex* vertex);
    void add(OVXobject* node, DirectedGraphEdge* edge);
    void remove(std::uint32_t serial);
    // The entry of that serial, or null. Valid until the table changes.
    Entry* find(std::uint32_t serial);
    // Asks for the memory of that serial's entry ahead of a find (nothing
    // is read from the entry).
    void fetch(std::uint32_t serial);
    const Entry* find(std::uint32_t serial) const { return const_cast<SceneIndex*>(this)->find(serial); }
    // The entry of element's "__link__" when that names an entry of element
    // itself, else null.
    Entry* entryOf(const AttributedObject* element);
    // The node of element's "__link__" (see entryOf), or null.
    OVXobject* nodeOf(const AttributedObject* element);
    // The same with link the element's first "__link__" as found already
    // (ElementAttributes::collect), or null: no second walk over its attributes.
    OVXobject* nodeOf(const AttributedObject* element, const Attribute* link);

    // A walk over entries that meets each one once: beginVisits, then
    // visiting(e) is true the first time the walk meets e.
    void beginVisits() { m_visit++; }
    bool visiting(Entry& e)
    {
        if (e.visit == m_visit)
            return false;
        e.visit = m_visit;
        return true;
    }

    // Edge order numbers: the next one to give, and renumbering from 0.
    std::uint64_t takeOrder() { return m_nextOrder++; }
    std::uint64_t nextOrder() const { return m_nextOrder; }
    void restartOrders() { m_nextOrder = 0; }

private:
    // Serials are handed out in increasing order, so the objects made by one
    // step lie side by side: pages of consecutive serials keep the table's
    // lookups of new objects in a few cache lines, however many objects
    // there are. A page goes when its last entry does.
    static constexpr int pageBits = 10;
    struct Page {
        Entry slots[1 << pageBits] = {};
        int used = 0;
    };
    void put(std::uint32_t serial, const Entry& entry);
    Page* pageOf(std::uint32_t serial);
    void forgetPages() { m_recent = {}; }

    std::unordered_map<std::uint32_t, std::unique_ptr<Page>> m_pages;
    // The last page that went, all of its slots empty: a new page is
    // mostly this one, without clearing a fresh one.
    std::unique_ptr<Page> m_spare;
    // The pages met last, by the low bits of their numbers, so that a
    // synchronisation finds most entries without a hash lookup.
    struct Recent {
        std::uint32_t number = 0;
        Page* page = nullptr;
    };
    static constexpr int recentPages = 16;
    std::array<Recent, recentPages> m_recent{};
    std::uint64_t m_nextOrder = 0;
    std::uint32_t m_visit = 0;
};
