#include "graph/AttributedObject.h"

AttributedObject::AttributedObject(const String& className) : m_className(className) {}

AttributedObject::~AttributedObject()
{
    clearAttributes();
}

Attribute* AttributedObject::findAttribute(const String& name) const
{
    for (auto* n = m_attributes.headNode(); n; n = n->next)
        if ((*n->item)->name() == name)
            return *n->item;
    return nullptr;
}

Attribute* AttributedObject::findAttributeByType(int type) const
{
    for (auto* n = m_attributes.headNode(); n; n = n->next)
        if ((*n->item)->isType(type))
            return *n->item;
    return nullptr;
}

List<Attribute*> AttributedObject::getAttributesByType(int type) const
{
    List<Attribute*> found;
    for (auto* n = m_attributes.headNode(); n; n = n->next)
        if ((*n->item)->isType(type))
            found.append(*n->item);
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
    for (auto* n = m_attributes.headNode(); n; n = n->next)
        delete *n->item;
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
    for (auto* n = source->headNode(); n; n = n->next)
        m_attributes.append((*n->item)->clone());
}

void AttributedObject::mergeAttributes(const List<Attribute*>* source)
{
    if (!source || source == &m_attributes)
        return;
    for (auto* n = source->headNode(); n; n = n->next) {
        const Attribute* s = *n->item;
        Attribute* mine = findAttribute(s->name());
        if (mine)
            assignAttributeValue(mine, s);
        else
            m_attributes.append(s->clone());
    }
}
