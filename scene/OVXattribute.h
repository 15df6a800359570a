#pragma once

#include "scene/OVXshared.h"

// Kinds of render attributes (getKind()).
enum { OVX_MATERIAL = 1, OVX_TEXTURE = 2 };

// The shared render attribute that a polygon carries: three hooks around the
// drawing of one polygon. Reference counted (OVXshared): every polygon that
// carries it holds one reference, and the polygon whose release brings the
// count to 0 deletes it, which runs the concrete class's destructor.
class OVXattribute : public OVXshared {
public:
    explicit OVXattribute(int kind) : m_kind(kind) {}
    virtual ~OVXattribute() = default;
    OVXattribute(const OVXattribute&) = delete;
    OVXattribute& operator=(const OVXattribute&) = delete;

    int getKind() const { return m_kind; }

    // Before the polygon's corners are sent.
    virtual void apply() {}
    // Before corner number index is sent.
    virtual void vertex(int index) { (void)index; }
    // After the polygon.
    virtual void unapply() {}

private:
    int m_kind;
};
