#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/String.h"

// Anything in the scene library that carries a name: nodes, scenes and
// geometries. The name is empty unless set.
//
// A name may be a lasting text (setLastingName): a text that outlives the
// object, such as a string literal, which the object then points to instead
// of keeping a copy of its own, so that nodes made by the thousand under one
// name (a view's labels) cost no block each. The String member is private and
// never handed out for writing, so only setName, setLastingName and the
// destructor need to know.
class OVXnamed {
public:
    OVXnamed() = default;
    explicit OVXnamed(const String& name) : m_name(name) {}
    // A copy keeps a copy of the name, never a lasting text.
    OVXnamed(const OVXnamed& other) : m_name(other.m_name) {}
    OVXnamed& operator=(const OVXnamed& other)
    {
        if (this != &other)
            setName(other.m_name);
        return *this;
    }
    virtual ~OVXnamed() { forgetLasting(); }

    String getName() const { return m_name; }
    void setName(const String& name)
    {
        String copy(name);
        forgetLasting();
        m_name = std::move(copy);
    }
    // The name becomes text itself, without a copy: text (0-terminated, at
    // most INT32_MAX characters) must outlive this object and never change.
    // Null or "" names nothing.
    void setLastingName(const char* text)
    {
        forgetLasting();
        m_name = String();
        if (!text || !*text)
            return;
        setFields(text, static_cast<std::int32_t>(std::strlen(text)));
        m_lasting = true;
    }
    // The name without a copy, for searches.
    const String& name() const { return m_name; }

private:
    // String's binary layout (a text pointer, then the 32-bit length) is fixed.
    struct StringFields {
        const char* text;
        std::int32_t length;
    };
    static_assert(sizeof(StringFields) == sizeof(String), "String is a text pointer and a length");

    void setFields(const char* text, std::int32_t length)
    {
        const StringFields fields{text, length};
        std::memcpy(static_cast<void*>(&m_name), &fields, sizeof fields);
    }
    // Empties a lasting name without freeing its text.
    void forgetLasting()
    {
        if (!m_lasting)
            return;
        setFields(nullptr, 0);
        m_lasting = false;
    }

    String m_name;
    bool m_lasting = false;
};
