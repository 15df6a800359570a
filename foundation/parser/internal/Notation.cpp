/*
 * Reads a definition or grammar text through an in-memory Cache, keeping the character under the
 * read position in m_current, 0 at the end. The constructor fetches the first character, so
 * current() is valid at once, and each reading method advances only past what it accepts.
 */
#include "foundation/parser/internal/Notation.h"

#include "foundation/parser/TextBuffer.h"

namespace zx::notation {

NotationReader::NotationReader(const char* text) : m_source(1024), m_current(' ')
{
    m_source.setString(text ? text : "");
    advance();
}

void NotationReader::skipSpace()
{
    while (m_current == ' ' || m_current == '\t' || m_current == '\n' || m_current == '\r')
        advance();
}

bool NotationReader::take(char c)
{
    if (m_current != c || c == 0)
        return false;
    advance();
    return true;
}

bool NotationReader::readName(String& name)
{
    TextBuffer collected;
    while (isNameChar(m_current)) {
        if (!collected.append(m_current))
            return false;
        advance();
    }
    if (collected.isEmpty())
        return false;
    name = String(collected.cstr());
    return true;
}

bool NotationReader::readNumber(std::int32_t& value, bool allowEmpty)
{
    std::int64_t v = 0;
    bool any = false;
    while (m_current >= '0' && m_current <= '9') {
        v = v * 10 + (m_current - '0');
        // Checked after every digit, so a value past INT32_MAX fails while the 64-bit sum is still
        // far from overflowing.
        if (v > INT32_MAX)
            return false;
        any = true;
        advance();
    }
    if (!any && !allowEmpty)
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace zx::notation
