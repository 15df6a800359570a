#include "scene/OVXserials.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "scene/OVXobject.h"

namespace {

// Serials are handed out in increasing order, so live nodes gather in pages
// of consecutive serials: making a node fills a slot of the newest page, and
// the page map gains one entry per thousand nodes instead of a hash node per
// node (and no rehash as a scene grows). A page goes when its last node does.
constexpr int pageBits = 10;
constexpr std::uint32_t pageMask = (1u << pageBits) - 1;

struct Page {
    OVXobject* nodes[1 << pageBits] = {};
    int used = 0;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::unique_ptr<Page>> pages;  // by serial >> pageBits
    std::unique_ptr<Page> spare;  // the last page that went, for the next one needed
    std::uint32_t next = 1;

    Page* pageOf(std::uint32_t serial)
    {
        auto it = pages.find(serial >> pageBits);
        return it == pages.end() ? nullptr : it->second.get();
    }
};

Table& table()
{
    static Table* t = new Table;  // never destroyed, see the header
    return *t;
}

}  // namespace

std::uint32_t OVXserials::acquire(OVXobject* node)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    for (;;) {
        std::uint32_t s = t.next++;
        if (s == OVX_NO_SERIAL || s == OVX_NO_NAME)
            continue;
        std::unique_ptr<Page>& page = t.pages[s >> pageBits];
        if (!page)
            page = t.spare ? std::move(t.spare) : std::make_unique<Page>();
        OVXobject*& slot = page->nodes[s & pageMask];
        if (slot)
            continue;
        slot = node;
        page->used++;
        return s;
    }
}

void OVXserials::release(std::uint32_t serial)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    auto it = t.pages.find(serial >> pageBits);
    if (it == t.pages.end())
        return;
    OVXobject*& slot = it->second->nodes[serial & pageMask];
    if (!slot)
        return;
    slot = nullptr;
    if (--it->second->used == 0) {
        t.spare = std::move(it->second);
        t.pages.erase(it);
    }
}

OVXobject* OVXserials::find(std::uint32_t serial)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    Page* page = t.pageOf(serial);
    return page ? page->nodes[serial & pageMask] : nullptr;
}

void OVXserials::setNext(std::uint32_t serial)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    t.next = serial;
}
