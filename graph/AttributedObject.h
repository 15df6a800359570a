#pragma once

#include <utility>

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "graph/Attribute.h"

// The label, the attributes and the class name of a vertex or an edge.
//
// Binary layout (shared with plug-ins; keep it): virtual table (the destructor
// only), label (String), attributes (List<Attribute*>), class name (String).
//
// Invariants: the object owns every attribute in its list and deletes it on
// removal, on replacement and in its destructor. addAttribute() keeps names
// unique; setAttributes() copies a list as it is, duplicates included.
//
// Cursors: the lookups below walk the list without touching its cursor, so they
// may be called inside an iteration over getAttributes(); removeAttribute(),
// clearAttributes(), setAttributes() and mergeAttributes() may not (they change
// the list or its cursor).
//
// Not thread-safe: one thread at a time (the GUI thread, or the interpreter's
// worker while a rule is applied to the graph that owns the object).
class AttributedObject {
public:
    // Empty label, no attributes; the class name is fixed here.
    explicit AttributedObject(const String& className);
    AttributedObject(const AttributedObject&) = delete;
    AttributedObject& operator=(const AttributedObject&) = delete;
    // Deletes every attribute.
    virtual ~AttributedObject();

    // The first attribute of that name (exact, case-sensitive), or null.
    Attribute* findAttribute(const String& name) const;
    // The first attribute with that type code, or null.
    Attribute* findAttributeByType(int type) const;
    // The attributes with that type code, in list order; the list holds this
    // object's own pointers and owns none of them.
    List<Attribute*> getAttributesByType(int type) const;

    // 0 when an attribute of a's name is present: nothing changes and the caller
    // still owns a (and deletes it). Otherwise a is appended, the object owns it,
    // and the result is 1.
    bool addAttribute(Attribute* a);
    // Deletes the first attribute of that name; 0 when there is none.
    bool removeAttribute(const String& name);
    // Deletes every attribute.
    void clearAttributes();
    // The object's own list, for iteration; attributes obtained from it stay
    // valid until removed, cleared, replaced or the object is destroyed.
    List<Attribute*>* getAttributes() { return &m_attributes; }
    const List<Attribute*>* getAttributes() const { return &m_attributes; }
    // Replaces the attributes by clones of source's, in source's order. source is
    // another object's list (this object's own list is not a valid argument; it is
    // ignored).
    void setAttributes(const List<Attribute*>* source);
    // For each attribute s of source in order: an attribute of s's name and type
    // code takes s's value (name and expression stay); one of s's name but
    // another type code stays unchanged; without one, a clone of s is appended.
    // Nothing is ever removed.
    void mergeAttributes(const List<Attribute*>* source);

    String getLabel() const { return m_label; }
    // A vertex of a DirectedGraph tells its graph's label index.
    void setLabel(const String& label);
    // Takes the text over without copying it (allocates nothing).
    void setLabel(String&& label);
    // The label without a copy.
    const String& label() const { return m_label; }
    String getClassName() const { return m_className; }
    bool isA(const String& className) const { return m_className == className; }

private:
    String m_label;
    List<Attribute*> m_attributes;
    String m_className;
};
