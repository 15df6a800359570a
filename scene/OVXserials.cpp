#include "scene/OVXserials.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "foundation/Thread.h"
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
    Page* nextFree = nullptr;  // in the free list
};

// Pages are made a block at a time and kept for the life of the process,
// those that went in a free list: a request of a page's size makes malloc
// merge every small free block it holds first, which made each page made or
// freed (scenes do both as they grow and shrink) slow down the small requests
// after it. The table holds at most the pages of its largest size.
constexpr int pagesPerBlock = 8;

struct Table {
    // Held for a few dozen instructions, rarely contended: nodes are made and
    // destroyed in bursts, mostly on one thread at a time.
    SpinLock lock;
    std::unordered_map<std::uint32_t, Page*> pages;  // by serial >> pageBits
    Page* freePages = nullptr;  // every slot empty
    std::uint32_t next = 1;
    // The page last looked up and its key: nodes are mostly made in the
    // newest page and destroyed soon after in the same one, which then takes
    // no search of the map. Null whenever that page is not in the map.
    std::uint32_t lastKey = 0;
    Page* lastPage = nullptr;

    Page* pageOf(std::uint32_t serial)
    {
        const std::uint32_t key = serial >> pageBits;
        if (lastPage && key == lastKey)
            return lastPage;
        auto it = pages.find(key);
        if (it == pages.end())
            return nullptr;
        lastKey = key;
        lastPage = it->second;
        return lastPage;
    }

    // A page with every slot empty, from the free list or a new block.
    Page* takePage()
    {
        if (!freePages) {
            Page* block = new Page[pagesPerBlock];
            for (int i = 0; i < pagesPerBlock; i++)
                givePage(&block[i]);
        }
        Page* page = freePages;
        freePages = page->nextFree;
        page->nextFree = nullptr;
        return page;
    }

    void givePage(Page* page)
    {
        page->nextFree = freePages;
        freePages = page;
    }

    // The page of the serial, made when it has none.
    Page& pageFor(std::uint32_t serial)
    {
        if (Page* page = pageOf(serial))
            return *page;
        Page*& page = pages[serial >> pageBits];
        if (!page)
            page = takePage();
        lastKey = serial >> pageBits;
        lastPage = page;
        return *page;
    }

    // Empties the slot; a page left empty goes to the free list.
    void clear(Page& page, std::uint32_t serial)
    {
        page.nodes[serial & pageMask] = nullptr;
        if (--page.used != 0)
            return;
        if (lastPage == &page)
            lastPage = nullptr;
        pages.erase(serial >> pageBits);
        givePage(&page);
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
    std::lock_guard<SpinLock> guard(t.lock);
    for (;;) {
        std::uint32_t s = t.next++;
        if (s == OVX_NO_SERIAL || s == OVX_NO_NAME)
            continue;
        Page& page = t.pageFor(s);
        OVXobject*& slot = page.nodes[s & pageMask];
        if (slot)
            continue;
        slot = node;
        page.used++;
        return s;
    }
}

void OVXserials::release(std::uint32_t serial)
{
    Table& t = table();
    std::lock_guard<SpinLock> guard(t.lock);
    Page* page = t.pageOf(serial);
    if (page && page->nodes[serial & pageMask])
        t.clear(*page, serial);
}

OVXobject* OVXserials::find(std::uint32_t serial)
{
    Table& t = table();
    std::lock_guard<SpinLock> guard(t.lock);
    Page* page = t.pageOf(serial);
    return page ? page->nodes[serial & pageMask] : nullptr;
}

void OVXserials::setNext(std::uint32_t serial)
{
    Table& t = table();
    std::lock_guard<SpinLock> guard(t.lock);
    t.next = serial;
}
