#include "graph/AttributedObject.h"

#include <cstring>

#include "graph/DirectedGraphVertex.h"

AttributedObject::AttributedObject(const String& className) : m_className(className) {}

AttributedObject::~AttributedObject()
{
    clearAttributes();
}

// The object knows no graph; a vertex of a DirectedGraph does, and its graph
// indexes vertices by label.
void AttributedObject::setLabel(const String& label)
{
    int n = label.length();
    if (n == m_label.length() && (n == 0 || std::memcmp(m_label.cstr(), label.cstr(), static_cast<std::size_t>(n)) == 0))
        return;
    m_label = label;
    if (auto* v = dynamic_cast<DirectedGraphVertex*>(this))
        v->labelChanged();
}

Attribute* AttributedObject::findAttribute(const String& name) const
{
    for (auto* a : m_attributes)
        if (a->name() == name)
            return a;
    return nullptr;
}

Attribute* AttributedObject::findAttributeByType(int type) const
{
    for (auto* a : m_attributes)
        if (a->isType(type))
            return a;
    return nullptr;
}

List<Attribute*> AttributedObject::getAttributesByType(int type) const
{
    List<Attribute*> found;
    for (auto* a : m_attributes)
        if (a->isType(type))
            found.append(a);
    return found;
}

bool AttributedObject::addAttribute(Attribute* a)
{
    if (!a || findAttribute(a->name()))
        return false;
    return m_attributes.append(a) != 0;
}

bool AttributedObject::removeAttribute(const String& name)
{
    for (Attribute** a = m_attributes.first(); a; a = m_attributes.next())
        if ((*a)->name() == name) {
            delete *a;
            m_attributes.removeCurrent();
            return true;
        }
    return false;
}

void AttributedObject::clearAttributes()
{
    for (auto* a : m_attributes)
        delete a;
    m_attributes.clear();
}

void AttributedObject::setAttributes(const List<Attribute*>* source)
{
    // Clearing first would delete the very attributes we are asked to copy.
    if (source == &m_attributes)
        return;
    clearAttributes();
    if (!source)
        return;
    for (auto* a : *source)
        m_attributes.append(a->clone());
}

void AttributedObject::mergeAttributes(const List<Attribute*>* source)
{
    if (!source || source == &m_attributes)
        return;
    for (const Attribute* s : *source) {
        Attribute* mine = findAttribute(s->name());
        if (mine)
            assignAttributeValue(mine, s);
        else
            m_attributes.append(s->clone());
    }
}
