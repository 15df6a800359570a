#pragma once

#include <string>

// A growable, 0-terminated text with a fixed upper bound on its length.
//
// The scanner collects the characters of the token being recognised in one,
// and the definition and grammar readers collect names and quoted texts in
// them. A text never grows past maxLength characters: an append that would
// pass the bound changes nothing and returns false, and the caller treats that
// as a failed match (scanner) or a syntax error (readers). Nothing is ever cut
// silently.
class TextBuffer {
public:
    // The longest text any token, name or quoted text may have: 1 MiB less the
    // terminator.
    static constexpr int maxLength = (1 << 20) - 1;

    // True when c was appended; false (text unchanged) when the text is full.
    bool append(char c)
    {
        if (static_cast<int>(m_text.size()) >= maxLength)
            return false;
        m_text.push_back(c);
        return true;
    }

    // Appends the n characters at s, or nothing and false when they would not
    // fit.
    bool append(const char* s, int n)
    {
        if (n < 0 || n > maxLength - static_cast<int>(m_text.size()))
            return false;
        m_text.append(s, static_cast<std::size_t>(n));
        return true;
    }

    // Keeps the first n characters; n outside 0..length() changes nothing.
    void truncate(int n)
    {
        if (n >= 0 && n < length())
            m_text.resize(static_cast<std::size_t>(n));
    }

    // Removes count characters from position from (both clipped to the text).
    void erase(int from, int count)
    {
        if (from < 0 || from >= length() || count <= 0)
            return;
        m_text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    }

    void clear() { m_text.clear(); }
    int length() const { return static_cast<int>(m_text.size()); }
    bool isEmpty() const { return m_text.empty(); }

    // The text, 0-terminated, never null. Valid until the next change.
    const char* cstr() const { return m_text.c_str(); }
    // Character i (0 <= i < length()).
    char operator[](int i) const { return m_text[static_cast<std::size_t>(i)]; }

private:
    std::string m_text;
};
