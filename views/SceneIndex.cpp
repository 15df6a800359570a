/*
 * Maps object serials to index entries in fixed-size pages: the high bits of a serial pick a page
 * in m_pages and the low pageBits bits pick a slot. A small table, m_recent, keyed by page number
 * modulo recentPages, remembers pages met lately so most lookups skip the map. A page is dropped
 * when its last entry goes, and one dropped page is kept in m_spare for the next new page.
 */
#include "views/SceneIndex.h"

#include "graph/DirectedGraphEdge.h"
#include "graph/DirectedGraphVertex.h"
#include "graph/internal/Prefetch.h"
#include "scene/OVXobject.h"
#include "views/ElementAttributes.h"

void SceneIndex::add(OVXobject* node, DirectedGraphVertex* vertex)
{
    put(node->getSerial(), Entry{node, vertex, vertex, nullptr, 0, 0});
}

void SceneIndex::add(OVXobject* node, DirectedGraphEdge* edge)
{
    // Only edges take an order from takeOrder, at the moment they are added.
    put(node->getSerial(), Entry{node, edge, nullptr, edge, takeOrder(), 0});
}

// A new object's page is mostly one met a moment ago (pageOf); only a page
// not in the table yet takes the map's insertion.
void SceneIndex::put(std::uint32_t serial, const Entry& entry)
{
    Page* page = pageOf(serial);
    if (!page) {
        std::unique_ptr<Page>& made = m_pages[serial >> pageBits];
        if (!made)
            made = m_spare ? std::move(m_spare) : std::make_unique<Page>();
        page = made.get();
    }
    // Example: serial (1 << pageBits) + 3 lands in page 1, slot 3.
    Entry& slot = page->slots[serial & ((1u << pageBits) - 1)];
    // used counts occupied slots, so overwriting an existing entry does not count it twice.
    if (!slot.node)
        page->used++;
    slot = entry;
}

void SceneIndex::remove(std::uint32_t serial)
{
    auto it = m_pages.find(serial >> pageBits);
    if (it == m_pages.end())
        return;
    Entry& slot = it->second->slots[serial & ((1u << pageBits) - 1)];
    if (!slot.node)
        return;
    slot = Entry{};
    if (--it->second->used == 0) {
        Recent& r = m_recent[(serial >> pageBits) % recentPages];
        // The cache slot must forget the page before it is moved or destroyed.
        if (r.page == it->second.get())
            r = Recent{};
        // Every slot of it is empty again: the next new page.
        if (!m_spare)
            m_spare = std::move(it->second);
        m_pages.erase(it);
    }
}

SceneIndex::Page* SceneIndex::pageOf(std::uint32_t serial)
{
    const std::uint32_t number = serial >> pageBits;
    Recent& r = m_recent[number % recentPages];
    // Pages whose numbers agree modulo recentPages share a cache slot, so the number must match
    // too.
    if (r.page && r.number == number)
        return r.page;
    auto it = m_pages.find(number);
    if (it == m_pages.end())
        return nullptr;
    r = Recent{number, it->second.get()};
    return r.page;
}

SceneIndex::Entry* SceneIndex::find(std::uint32_t serial)
{
    Page* page = pageOf(serial);
    if (!page)
        return nullptr;
    Entry& slot = page->slots[serial & ((1u << pageBits) - 1)];
    // An empty slot, one with no node, holds no entry.
    return slot.node ? &slot : nullptr;
}

void SceneIndex::fetch(std::uint32_t serial)
{
    // This only prefetches the slot's line; an absent page prefetches nothing.
    if (Page* page = pageOf(serial))
        zx::fetchLine(&page->slots[serial & ((1u << pageBits) - 1)]);
}

SceneIndex::Entry* SceneIndex::entryOf(const AttributedObject* element)
{
    std::uint32_t serial;
    // Serial 0 names no object: new vertices carry it until they get one.
    if (!element || !ElementAttributes::readLink(element, serial) || serial == OVX_NO_SERIAL)
        return nullptr;
    Entry* e = find(serial);
    // A serial whose entry now belongs to another element yields null.
    return e && e->element == element ? e : nullptr;
}

OVXobject* SceneIndex::nodeOf(const AttributedObject* element)
{
    Entry* e = entryOf(element);
    return e ? e->node : nullptr;
}

OVXobject* SceneIndex::nodeOf(const AttributedObject* element, const Attribute* link)
{
    std::uint32_t serial;
    // Here the serial comes from the given link attribute, but the entry must still belong to
    // element.
    if (!element || !ElementAttributes::readLink(link, serial) || serial == OVX_NO_SERIAL)
        return nullptr;
    Entry* e = find(serial);
    return e && e->element == element ? e->node : nullptr;
}
