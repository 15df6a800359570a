#pragma once

#include <cstdint>
#include <iosfwd>

// The system's own character string: an owned, 0-terminated heap copy of 8-bit
// characters and its length. Plain value semantics: every copy owns its text.
//
// Binary layout (shared with plug-ins, keep it): the text pointer, then the
// 32-bit length. No virtual operations.
//
// Invariants: the empty string is the null text with length 0; every operation
// that would produce "" produces that form. The one exception is String('\0'),
// which has length 1 and the text {0, 0}.
class String {
public:
    constexpr String() noexcept : m_text(nullptr), m_length(0) {}
    String(const char* s);
    String(const String& s);
    String(String&& s) noexcept : m_text(s.m_text), m_length(s.m_length)
    {
        s.m_text = nullptr;
        s.m_length = 0;
    }
    String(char c);
    String(int n);                 // "%i"
    String(long n);                // "%li"
    String(float f);               // "%f" of the widened value: 1.5 gives "1.500000"
    String(double d);              // "%lf", six decimals
    ~String();

    // Assigning a string to itself keeps its value.
    String& operator=(const String& s);
    String& operator=(String&& s) noexcept;

    // True when both sides are absent (this empty, s null); false when exactly
    // one is; else strcmp equality. So String() == "" is false.
    bool operator==(const char* s) const;
    bool operator==(const String& s) const;
    bool operator!=(const String& s) const { return !(*this == s); }
    // strcmp order; an empty string orders as "".
    bool operator<(const String& s) const;
    bool operator>(const String& s) const;

    String operator+(const String& s) const;
    void operator+=(const String& s);

    // Characters from..to, both inclusive; empty unless from >= 0 and to < length.
    String substring(int from, int to) const;
    String replace(char what, char with) const;
    // Every `what` becomes the whole text of `with`; an empty `with` removes it.
    String replace(char what, const String& with) const;
    // First position at or after `from` holding c, or -1.
    int find(char c, int from) const;
    // Position of the first occurrence of s, or -1 (also when either side is empty).
    int find(const String& s) const;

    // Character i when 0 <= i < length, else a reference to character 0 (to a
    // scratch character on the empty string, which callers must not index).
    char& operator[](int i);
    char charAt(int i) const;

    // The text pointer itself: null for the empty string. Use cstr() where a
    // C text is needed.
    operator const char*() const { return m_text; }
    // The text, or "" for the empty string; never null.
    const char* cstr() const { return m_text ? m_text : ""; }
    int length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }

    // Wildcard match of the whole string: "*" any run, "?" one character.
    // The character after a "*" is searched for literally; a "*" ending the
    // pattern needs a non-empty rest, except that "" matches "*".
    bool matches(const String& pattern) const;

private:
    void assign(const char* s, int n);
    bool matchFrom(const String& pattern, int i, int j) const;

    char* m_text;
    std::int32_t m_length;
};

// Writes the length in decimal, one blank, then the text.
std::ostream& operator<<(std::ostream& os, const String& s);
// Reads a decimal length, the one blank after it, then exactly that many
// characters (blanks and line ends included).
std::istream& operator>>(std::istream& is, String& s);

// Number texts of the program, independent of the process locale.
namespace zx {
String formatInt(long n);
String formatFixed(double d);  // as printf "%f" in the "C" locale
}
