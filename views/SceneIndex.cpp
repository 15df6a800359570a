#include "views/SceneIndex.h"

#include "scene/OVXobject.h"
#include "views/ElementAttributes.h"

void SceneIndex::add(OVXobject* node, AttributedObject* element, bool isEdge)
{
    m_entries[node->getSerial()] = Entry{node, element, isEdge, isEdge ? takeOrder() : 0};
}

SceneIndex::Entry* SceneIndex::find(std::uint32_t serial)
{
    auto it = m_entries.find(serial);
    return it == m_entries.end() ? nullptr : &it->second;
}

const SceneIndex::Entry* SceneIndex::find(std::uint32_t serial) const
{
    auto it = m_entries.find(serial);
    return it == m_entries.end() ? nullptr : &it->second;
}

SceneIndex::Entry* SceneIndex::entryOf(const AttributedObject* element)
{
    std::uint32_t serial;
    if (!element || !ElementAttributes::readLink(element, serial))
        return nullptr;
    Entry* e = find(serial);
    return e && e->element == element ? e : nullptr;
}

OVXobject* SceneIndex::nodeOf(const AttributedObject* element)
{
    Entry* e = entryOf(element);
    return e ? e->node : nullptr;
}
