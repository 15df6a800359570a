#pragma once

#include "foundation/String.h"

// Anything in the scene library that carries a name: nodes, scenes and
// geometries. The name is empty unless set.
class OVXnamed {
public:
    OVXnamed() = default;
    explicit OVXnamed(const String& name) : m_name(name) {}
    virtual ~OVXnamed() = default;

    String getName() const { return m_name; }
    void setName(const String& name) { m_name = name; }
    // The name without a copy, for searches.
    const String& name() const { return m_name; }

private:
    String m_name;
};
