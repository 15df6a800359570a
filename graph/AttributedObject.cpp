#include "graph/AttributedObject.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "graph/DirectedGraphVertex.h"

// The class names of the graph's own elements are the same text for millions
// of objects: those objects' class name points to one static text instead of
// a copy of its own. The name is private and never assigned after the
// constructor, so the only other place that must know is the destructor, which
// forgets a shared text before the member is destroyed. (The String layout, a
// text pointer and a 32-bit length, is fixed: plug-ins share it.)
namespace {

const char* const sharedClassNames[] = {"DirectedGraphVertex", "DirectedGraphEdge"};

struct StringFields {
    const char* text;
    std::int32_t length;
};
static_assert(sizeof(StringFields) == sizeof(String), "String is a text pointer and a length");

const char* sharedClassName(const String& name)
{
    for (const char* shared : sharedClassNames)
        if (name == shared)
            return shared;
    return nullptr;
}

bool isShared(const String& name)
{
    const char* text = name;
    for (const char* shared : sharedClassNames)
        if (text == shared)
            return true;
    return false;
}

}  // namespace

AttributedObject::AttributedObject(const String& className)
{
    if (const char* shared = sharedClassName(className)) {
        StringFields fields{shared, static_cast<std::int32_t>(std::strlen(shared))};
        std::memcpy(static_cast<void*>(&m_className), &fields, sizeof fields);
    } else {
        m_className = className;
    }
}

AttributedObject::~AttributedObject()
{
    clearAttributes();
    if (isShared(m_className)) {
        StringFields none{nullptr, 0};
        std::memcpy(static_cast<void*>(&m_className), &none, sizeof none);
    }
}

// The object knows no graph; a vertex of a DirectedGraph does, and its graph
// indexes vertices by label.
namespace {

bool sameText(const String& a, const String& b)
{
    int n = a.length();
    return n == b.length() && (n == 0 || std::memcmp(a.cstr(), b.cstr(), static_cast<std::size_t>(n)) == 0);
}

}  // namespace

void AttributedObject::setLabel(const String& label)
{
    if (sameText(m_label, label))
        return;
    auto* v = dynamic_cast<DirectedGraphVertex*>(this);
    if (v)
        v->labelChanging(label);
    m_label = label;
    if (v)
        v->labelChanged();
}

void AttributedObject::setLabel(String&& label)
{
    if (sameText(m_label, label))
        return;
    auto* v = dynamic_cast<DirectedGraphVertex*>(this);
    if (v)
        v->labelChanging(label);
    m_label = std::move(label);
    if (v)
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
