#include "scene/OVX3rdParents.h"

#include "scene/OVXobject.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// Labels lie in [0, 2^kBits).
constexpr int kBits = 62;
// How crowded a range of 2^i labels may be before it is spread out: fewer
// than 2^i / kDensity^i places. Between 1 and 2; smaller leaves more room.
constexpr double kDensity = 1.3;

}  // namespace

OVX3rdParents::OVX3rdParents() { m_places.push_back({0, kNone, kNone}); }

void OVX3rdParents::addTopLevel(OVXobject* obj) { note(obj, insertPair(0)); }

bool OVX3rdParents::addBelow(OVXobject* obj, const OVXobject* parent, bool asSibling)
{
    auto it = m_names.find(parent->name().cstr());
    if (it == m_names.end() || it->second.object != parent)
        return false;
    // A new child comes right after its parent's own place, before the older
    // children; a new sibling right where the parent's siblings begin.
    Place anchor = it->second.place + (asSibling ? 1 : 0);
    note(obj, insertPair(anchor));
    return true;
}

OVXobject* OVX3rdParents::find(const String& name) const
{
    auto it = m_names.find(name.cstr());
    return it == m_names.end() ? nullptr : it->second.object;
}

void OVX3rdParents::note(OVXobject* obj, Place place)
{
    auto [it, fresh] = m_names.try_emplace(obj->name().cstr(), Named{obj, place});
    if (!fresh && m_places[place].label < m_places[it->second.place].label)
        it->second = Named{obj, place};
}

OVX3rdParents::Place OVX3rdParents::insertPair(Place after)
{
    if (m_places.capacity() - m_places.size() < 2)
        m_places.reserve(2 * m_places.capacity() + 2);  // both places or neither
    Place own = insertAfter(after);
    insertAfter(own);
    return own;
}

std::uint64_t OVX3rdParents::labelAfter(Place p) const
{
    Place next = m_places[p].next;
    return next == kNone ? (std::uint64_t(1) << kBits) : m_places[next].label;
}

OVX3rdParents::Place OVX3rdParents::insertAfter(Place after)
{
    if (labelAfter(after) - m_places[after].label < 2)
        spread(after);
    std::uint64_t lo = m_places[after].label, hi = labelAfter(after);
    Place next = m_places[after].next;
    Place made = static_cast<Place>(m_places.size());
    m_places.push_back({lo + (hi - lo) / 2, after, next});
    if (next != kNone)
        m_places[next].prev = made;
    m_places[after].next = made;
    return made;
}

// Grows an aligned range of labels around `at` until it holds few enough
// places, then gives them evenly spaced labels across it: each doubling
// needs the range less crowded, so spreading is rare where it is costly.
void OVX3rdParents::spread(Place at)
{
    Place first = at, last = at;
    std::uint64_t count = 1;
    double crowd = 1;  // kDensity^i
    for (int i = 1; i <= kBits; i++) {
        crowd *= kDensity;
        std::uint64_t size = std::uint64_t(1) << i;
        std::uint64_t base = m_places[at].label & ~(size - 1);
        while (m_places[first].prev != kNone && m_places[m_places[first].prev].label >= base) {
            first = m_places[first].prev;
            count++;
        }
        while (m_places[last].next != kNone && m_places[m_places[last].next].label < base + size) {
            last = m_places[last].next;
            count++;
        }
        if (i < kBits && double(count + 1) * crowd > double(size))
            continue;
        std::uint64_t step = size / count;
        std::uint64_t label = base;
        for (Place p = first;; p = m_places[p].next) {
            m_places[p].label = label;
            label += step;
            if (p == last)
                break;
        }
        return;
    }
}
