#include "graph/AttributedObject.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "graph/DirectedGraphEdge.h"
#include "graph/DirectedGraphVertex.h"
#include "graph/internal/SharedText.h"
#include "graph/internal/VertexOrder.h"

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
    for (const char* shared : sharedClassNames) {
        const std::size_t n = std::strlen(shared);  // folded: the texts are constants
        if (static_cast<std::size_t>(name.length()) == n && std::memcmp(name.cstr(), shared, n) == 0)
            return shared;
    }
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

void setFields(String& s, const char* text, std::int32_t length)
{
    StringFields fields{text, length};
    std::memcpy(static_cast<void*>(&s), &fields, sizeof fields);
}

// Labels and attribute names: most elements carry one of a few short labels
// ("P", "p1") and the same few attribute names, so such a text points to one
// copy that lives as long as the process, instead of a heap block of its own.
// The shared copies stand in one static store, so whether a text is shared is
// a test of its address. Labels and names have a part of the store each: a
// graph of many different labels fills the labels' part, and its elements'
// attribute names must still find room. Within a part each text stands once;
// a text too long for the slots, or met when its part is full, is copied as
// before. Lookups read a part's table without a lock (an entry is published
// after its text is written); additions take one.
namespace shared {

constexpr std::size_t slotSize = 16;  // the longest shared text is 15 characters
constexpr std::size_t partSize = 2048;
constexpr std::size_t tableSize = 2 * partSize;

char store[2 * partSize][slotSize];

// Whether the text of s lies in slots first .. first + count - 1.
bool inSlots(const String& s, std::size_t first, std::size_t count)
{
    auto text = reinterpret_cast<std::uintptr_t>(static_cast<const char*>(s));
    auto start = reinterpret_cast<std::uintptr_t>(&store[first][0]);
    return text >= start && text < start + count * slotSize;
}

bool isShared(const String& s) { return inSlots(s, 0, 2 * partSize); }

class Part {
public:
    explicit constexpr Part(std::size_t first) : m_first(first) {}

    bool holds(const String& s) const { return inSlots(s, m_first, partSize); }

    // The shared copy of the text of s, or null when it is not shared. A text
    // of the store is its own shared copy.
    const char* copyOf(const String& s)
    {
        if (isShared(s))
            return s;
        std::size_t n = static_cast<std::size_t>(s.length());
        const char* text = s;
        if (n == 0 || n >= slotSize || std::memchr(text, 0, n))
            return nullptr;
        std::uint32_t entry;
        std::size_t i = probe(text, n, &entry);
        if (entry)
            return slot(entry - 1);
        std::lock_guard<std::mutex> lock(m_additions);
        i = probe(text, n, &entry);
        if (entry)
            return slot(entry - 1);
        if (m_used == partSize)
            return nullptr;
        char* copy = slot(m_used);
        std::memcpy(copy, text, n);
        copy[n] = 0;
        m_table[i].store(static_cast<std::uint32_t>(++m_used), std::memory_order_release);
        return copy;
    }

private:
    char* slot(std::size_t k) const { return store[m_first + k]; }

    static std::size_t homeOf(const char* text, std::size_t n)
    {
        std::uint32_t h = 2166136261u;
        for (std::size_t i = 0; i < n; i++)
            h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
        return h & (tableSize - 1);
    }

    // The table's slot holding text (n characters), or the first free slot of
    // its probe run.
    std::size_t probe(const char* text, std::size_t n, std::uint32_t* entry) const
    {
        for (std::size_t i = homeOf(text, n);; i = (i + 1) & (tableSize - 1)) {
            *entry = m_table[i].load(std::memory_order_acquire);
            if (!*entry || (std::memcmp(slot(*entry - 1), text, n) == 0 && slot(*entry - 1)[n] == 0))
                return i;
        }
    }

    std::size_t m_first;
    std::atomic<std::uint32_t> m_table[tableSize] = {};  // 0: free; else 1 + the text's slot in the part
    std::size_t m_used = 0;                              // under additions
    std::mutex m_additions;
};

constinit Part labels(0);
constinit Part names(partSize);

// Empties s without freeing its text when that is a shared one.
void forget(String& s)
{
    if (isShared(s))
        setFields(s, nullptr, 0);
}

// Points target at the part's copy of source's text; false (nothing changes)
// when that text is not shared. A heap text target held is freed.
bool takeShared(Part& part, String& target, const String& source)
{
    const char* text = part.copyOf(source);
    if (!text)
        return false;
    forget(target);
    if (static_cast<const char*>(target))  // a text of its own, even an empty one
        target = String();
    setFields(target, text, source.length());
    return true;
}

// Gives target the text of source: a shared copy, or a heap copy (which may
// throw std::bad_alloc; target unchanged then). A shared text target held
// is forgotten, never freed.
void assign(Part& part, String& target, const String& source)
{
    if (takeShared(part, target, source))
        return;
    String copy(source);
    forget(target);
    target = std::move(copy);
}

void assign(Part& part, String& target, String&& source)
{
    if (takeShared(part, target, source)) {
        source = String();
        return;
    }
    forget(target);
    target = std::move(source);
}

}  // namespace shared

}  // namespace

void zx::sharedText::assign(String& target, const String& source)
{
    shared::assign(shared::names, target, source);
}

void zx::sharedText::assignLabel(String& target, const String& source)
{
    shared::assign(shared::labels, target, source);
}

void zx::sharedText::forget(String& s)
{
    shared::forget(s);
}

bool zx::sharedText::isShared(const String& s)
{
    return shared::isShared(s);
}

AttributedObject::AttributedObject(const String& className)
{
    if (const char* shared = sharedClassName(className)) {
        setFields(m_className, shared, static_cast<std::int32_t>(std::strlen(shared)));
    } else {
        m_className = className;
    }
}

AttributedObject::~AttributedObject()
{
    clearAttributes();
    if (isShared(m_className))
        setFields(m_className, nullptr, 0);
    zx::sharedText::forget(m_label);
}

// The object knows no graph; a vertex of a DirectedGraph does, and its graph
// indexes vertices by label.
namespace {

bool sameText(const String& a, const String& b)
{
    int n = a.length();
    if (n != b.length())
        return false;
    const char* x = a;
    const char* y = b;
    if (x == y)
        return true;
    // A part of the store holds each text once: two texts of the labels' part
    // that differ in place differ (a relabelling step, from one shared label
    // to another).
    if (shared::labels.holds(a) && shared::labels.holds(b))
        return false;
    return n == 0 || std::memcmp(x, y, static_cast<std::size_t>(n)) == 0;
}

// The object as a vertex, or null (the library's own vertex and edge classes
// are told by their type: the checked cast, needed for a plug-in's
// subclasses, costs more).
DirectedGraphVertex* asVertex(AttributedObject* x)
{
    const std::type_info& type = typeid(*x);
    if (type == typeid(DirectedGraphVertex))
        return static_cast<DirectedGraphVertex*>(x);
    if (type == typeid(DirectedGraphEdge))
        return nullptr;
    return dynamic_cast<DirectedGraphVertex*>(x);
}

}  // namespace

// The vertex's two label hooks are defined beside their only caller, so that
// a label's change makes no calls of its own to reach the graph's index.
void DirectedGraphVertex::labelChanging(const String& label)
{
    if (m_orderOwner)
        m_orderOwner->prepareRelabel(this, label);
}

void DirectedGraphVertex::labelChanged()
{
    if (m_orderOwner)
        m_orderOwner->relabelled(this);
}

void AttributedObject::setLabel(const String& label)
{
    if (sameText(m_label, label))
        return;
    auto* v = asVertex(this);
    if (v)
        v->labelChanging(label);
    shared::assign(shared::labels, m_label, label);
    if (v)
        v->labelChanged();
}

void AttributedObject::setLabel(String&& label)
{
    if (sameText(m_label, label))
        return;
    auto* v = asVertex(this);
    if (v)
        v->labelChanging(label);
    shared::assign(shared::labels, m_label, std::move(label));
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
