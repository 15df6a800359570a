#include "views/SceneIndex.h"

#include "graph/DirectedGraphEdge.h"
#include "graph/DirectedGraphVertex.h"
#include "scene/OVXobject.h"
#include "views/ElementAttributes.h"

void SceneIndex::add(OVXobject* node, DirectedGraphVertex* vertex)
{
    m_entries[node->getSerial()] = Entry{node, vertex, vertex, nullptr, 0};
}

void SceneIndex::add(OVXobject* node, DirectedGraphEdge* edge)
{
    m_entries[node->getSerial()] = Entry{node, edge, nullptr, edge, takeOrder()};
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
