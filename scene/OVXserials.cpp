#include "scene/OVXserials.h"

#include <mutex>
#include <unordered_map>

#include "scene/OVXobject.h"

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, OVXobject*> nodes;
    std::uint32_t next = 1;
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
        if (s == OVX_NO_SERIAL || s == OVX_NO_NAME || t.nodes.count(s))
            continue;
        t.nodes.emplace(s, node);
        return s;
    }
}

void OVXserials::release(std::uint32_t serial)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    t.nodes.erase(serial);
}

OVXobject* OVXserials::find(std::uint32_t serial)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    auto it = t.nodes.find(serial);
    return it == t.nodes.end() ? nullptr : it->second;
}

void OVXserials::setNext(std::uint32_t serial)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    t.next = serial;
}
