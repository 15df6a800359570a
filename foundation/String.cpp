/*
 * Implements String and the locale-independent number texts. Constructors and copy assignment go
 * through assign(), which copies with copyText(), so a zero-length result becomes the null text
 * with length 0; concatenation, replace() and the stream reader build their text directly and set
 * the length themselves. matches() recurses through matchFrom() on positions in both strings, and
 * the two stream operators write and read the same length-prefixed form.
 */
#include "foundation/String.h"

#include <charconv>
#include <cstring>
#include <istream>
#include <ostream>

namespace {

char scratchCharacter = 0;

// Returns a fresh copy of n characters of s followed by 0, or null for n == 0.
char* copyText(const char* s, int n)
{
    // A zero or negative count gives null, so callers get the empty form without a case of their
    // own.
    if (n <= 0)
        return nullptr;
    char* t = new char[static_cast<std::size_t>(n) + 1];
    std::memcpy(t, s, static_cast<std::size_t>(n));
    t[n] = 0;
    return t;
}

}  // namespace

namespace zx {

String formatInt(long n)
{
    // 32 bytes hold any long up to 64 bits (a sign and 19 digits) plus the terminator, which
    // to_chars does not write.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    *r.ptr = 0;
    return String(static_cast<const char*>(buf));
}

String formatFixed(double d)
{
    // "%f" can need over 300 digits (1e308); to_chars formats as printf does in
    // the "C" locale, whatever the process locale is.
    char small[64];
    // One byte is held back for the terminator; 1.5 gives "1.500000", while a value too wide for
    // 63 characters reports an error and falls through to the larger buffer.
    auto r = std::to_chars(small, small + sizeof small - 1, d, std::chars_format::fixed, 6);
    if (r.ec == std::errc()) {
        *r.ptr = 0;
        return String(static_cast<const char*>(small));
    }
    // The widest finite double, about 1.8e308, needs a sign, 309 integer digits and ".000000", 317
    // characters, within the 399 offered.
    char big[400];
    r = std::to_chars(big, big + sizeof big - 1, d, std::chars_format::fixed, 6);
    *r.ptr = 0;
    return String(static_cast<const char*>(big));
}

}  // namespace zx

String::String(const char* s) : m_text(nullptr), m_length(0)
{
    if (s)
        assign(s, static_cast<int>(std::strlen(s)));
}

String::String(const String& s) : m_text(nullptr), m_length(0)
{
    assign(s.m_text, s.m_length);
}

String::String(char c) : m_text(new char[2]{c, 0}), m_length(1) {}

String::String(int n) : String(zx::formatInt(n)) {}
String::String(long n) : String(zx::formatInt(n)) {}
String::String(float f) : String(zx::formatFixed(static_cast<double>(f))) {}
String::String(double d) : String(zx::formatFixed(d)) {}

String::~String()
{
    delete[] m_text;
}

void String::assign(const char* s, int n)
{
    // The copy is made before the old text is freed, so s may point into this string's own text,
    // and a failed allocation leaves the old value in place.
    char* t = copyText(s, n);
    delete[] m_text;
    m_text = t;
    m_length = t ? n : 0;
}

String& String::operator=(const String& s)
{
    if (this != &s)
        assign(s.m_text, s.m_length);
    return *this;
}

String& String::operator=(String&& s) noexcept
{
    if (this != &s) {
        delete[] m_text;
        m_text = s.m_text;
        m_length = s.m_length;
        s.m_text = nullptr;
        s.m_length = 0;
    }
    return *this;
}

bool String::operator==(const char* s) const
{
    if (!m_text || !s)
        return !m_text && !s;
    return std::strcmp(m_text, s) == 0;
}

bool String::operator==(const String& s) const
{
    // Shared texts (labels, attribute names) are often the very same text.
    if (m_text == s.m_text)
        return true;
    if (!m_text || !s.m_text)
        return !m_text && !s.m_text;
    return std::strcmp(m_text, s.m_text) == 0;
}

bool String::operator<(const String& s) const
{
    return std::strcmp(cstr(), s.cstr()) < 0;
}

bool String::operator>(const String& s) const
{
    return std::strcmp(cstr(), s.cstr()) > 0;
}

String String::operator+(const String& s) const
{
    if (s.m_length == 0)
        return *this;
    if (m_length == 0)
        return s;
    String r;
    r.m_text = new char[static_cast<std::size_t>(m_length) + s.m_length + 1];
    std::memcpy(r.m_text, m_text, static_cast<std::size_t>(m_length));
    // The +1 also copies s's terminator, so the joined text ends in 0 without a separate store.
    std::memcpy(r.m_text + m_length, s.m_text, static_cast<std::size_t>(s.m_length) + 1);
    r.m_length = m_length + s.m_length;
    return r;
}

void String::operator+=(const String& s)
{
    if (s.m_length == 0)
        return;
    *this = *this + s;
}

String String::substring(int from, int to) const
{
    // For "hello", substring(1, 3) passes m_text + 1 and 3 to assign and gives "ell"; on the empty
    // string every to >= 0 fails this check.
    if (from < 0 || to >= m_length || from > to)
        return String();
    String r;
    r.assign(m_text + from, to - from + 1);
    return r;
}

String String::replace(char what, char with) const
{
    String r(*this);
    for (int i = 0; i < r.m_length; i++)
        if (r.m_text[i] == what)
            r.m_text[i] = with;
    return r;
}

String String::replace(char what, const String& with) const
{
    if (m_length == 0)
        return String();
    int hits = 0;
    for (int i = 0; i < m_length; i++)
        if (m_text[i] == what)
            hits++;
    if (hits == 0)
        return *this;
    // Each hit trades one character for with's length: "a.b" with '.' to "::" gives 3 + 2 - 1 = 4,
    // "a::b"; removing every character gives 0 and the empty form below.
    std::size_t n = static_cast<std::size_t>(m_length) + static_cast<std::size_t>(hits) * with.m_length - hits;
    if (n == 0)
        return String();
    String r;
    r.m_text = new char[n + 1];
    char* p = r.m_text;
    for (int i = 0; i < m_length; i++) {
        if (m_text[i] == what) {
            if (with.m_length)
                std::memcpy(p, with.m_text, static_cast<std::size_t>(with.m_length));
            p += with.m_length;
        } else {
            *p++ = m_text[i];
        }
    }
    *p = 0;
    r.m_length = static_cast<std::int32_t>(n);
    return r;
}

int String::find(char c, int from) const
{
    for (int i = from < 0 ? 0 : from; i < m_length; i++)
        if (m_text[i] == c)
            return i;
    return -1;
}

int String::find(const String& s) const
{
    if (m_length == 0 || s.m_length == 0)
        return -1;
    const char* hit = std::strstr(m_text, s.m_text);
    return hit ? static_cast<int>(hit - m_text) : -1;
}

char& String::operator[](int i)
{
    if (i >= 0 && i < m_length)
        return m_text[i];
    if (m_text)
        return m_text[0];
    scratchCharacter = 0;
    return scratchCharacter;
}

char String::charAt(int i) const
{
    return (i >= 0 && i < m_length) ? m_text[i] : 0;
}

bool String::matches(const String& pattern) const
{
    return matchFrom(pattern, 0, 0);
}

bool String::matchFrom(const String& pattern, int i, int j) const
{
    const int n = m_length, m = pattern.m_length;
    // Needed before the loop, whose body always runs once: "" against "" would otherwise step both
    // positions to 1 and fail.
    if (i == n && j == m)
        return true;
    do {
        char p = pattern.charAt(j);
        if (p == '*') {
            if (j + 1 == m)
                return true;
            char q = pattern.charAt(j + 1);
            // Tries each place the character after the "*" occurs, letting the rest of the pattern
            // start there: "abc" against "a*c" finds 'c' at 2, and matchFrom(2, 2) matches the
            // last 'c'.
            for (int k = find(q, i); k >= 0; k = find(q, k + 1))
                if (matchFrom(pattern, k, j + 1))
                    return true;
            return false;
        }
        if (p != '?' && charAt(i) != p)
            return false;
        i++;
        j++;
    } while (i < n && j < m);
    return i == n && j == m;
}

std::ostream& operator<<(std::ostream& os, const String& s)
{
    // "abc" is written as "3 abc" and the empty string as "0 ", the form operator>> reads back.
    os << s.length() << ' ';
    if (s.length())
        os.write(s.cstr(), s.length());
    return os;
}

std::istream& operator>>(std::istream& is, String& s)
{
    int n = 0;
    // A missing or negative length sets failbit and leaves s as it was.
    if (!(is >> n) || n < 0) {
        is.setstate(std::ios::failbit);
        return is;
    }
    is.get();  // the one blank after the length
    if (n == 0) {
        s = String();
        return is;
    }
    char* t = new char[static_cast<std::size_t>(n) + 1];
    is.read(t, n);
    if (is.gcount() != n) {
        delete[] t;
        is.setstate(std::ios::failbit);
        return is;
    }
    t[n] = 0;
    s = String(static_cast<const char*>(t));
    delete[] t;
    return is;
}
