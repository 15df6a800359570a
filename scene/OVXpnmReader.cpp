// PGM and PPM rasters, binary (P5, P6) and ASCII (P2, P3), maximum value 255.

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "scene/OVXimage.h"

namespace {

constexpr int kMaxSide = 32768;
constexpr int kMaxWord = 127;

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi without overflow: optional sign, then digits, saturated to int.
int toInt(const char* s)
{
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; s++) {
        v = v * 10 + (*s - '0');
        if (v > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}

class PnmInput {
public:
    PnmInput(const unsigned char* bytes, std::size_t size) : m_p(bytes), m_n(size) {}

    // The next header word: white-space separated, ended before a "#" whose
    // line is skipped up to and including its line feed; a word that comes out
    // empty is replaced by the next one. False at the end of the data or for a
    // word of more than 127 characters.
    bool word(char out[kMaxWord + 1])
    {
        for (;;) {
            while (m_pos < m_n && isBlank(m_p[m_pos]))
                m_pos++;
            if (m_pos == m_n)
                return false;
            int len = 0;
            m_endedByComment = false;
            while (m_pos < m_n && !isBlank(m_p[m_pos])) {
                if (m_p[m_pos] == '#') {
                    skipLine();
                    m_endedByComment = true;
                    break;
                }
                if (len == kMaxWord)
                    return false;
                out[len++] = static_cast<char>(m_p[m_pos++]);
            }
            if (len > 0) {
                out[len] = 0;
                return true;
            }
        }
    }

    // The single white-space character that separates the header from a
    // binary raster (already gone when the last word ended in a comment).
    bool endHeader()
    {
        if (m_endedByComment)
            return true;
        if (m_pos == m_n || !isBlank(m_p[m_pos]))
            return false;
        m_pos++;
        return true;
    }

    // One "%d" sample: blanks, an optional sign, at least one digit; stored as
    // the low 8 bits of the number (unsigned arithmetic keeps them exact).
    bool sample(unsigned char& out)
    {
        while (m_pos < m_n && isBlank(m_p[m_pos]))
            m_pos++;
        bool negative = false;
        if (m_pos < m_n && (m_p[m_pos] == '+' || m_p[m_pos] == '-'))
            negative = m_p[m_pos++] == '-';
        std::uint32_t v = 0;
        std::size_t start = m_pos;
        while (m_pos < m_n && m_p[m_pos] >= '0' && m_p[m_pos] <= '9')
            v = v * 10u + (m_p[m_pos++] - '0');
        if (m_pos == start)
            return false;
        out = static_cast<unsigned char>(negative ? 0u - v : v);
        return true;
    }

    std::size_t remaining() const { return m_n - m_pos; }
    const unsigned char* here() const { return m_p + m_pos; }

private:
    void skipLine()
    {
        while (m_pos < m_n && m_p[m_pos] != '\n')
            m_pos++;
        if (m_pos < m_n)
            m_pos++;
    }

    const unsigned char* m_p;
    std::size_t m_n;
    std::size_t m_pos = 0;
    bool m_endedByComment = false;
};

// "P" and the kind number: 6 or 3 for PPM, 5 or 2 for PGM; 1 binary, 0 ASCII, -1 wrong.
int rasterKind(const char* magic, bool grey)
{
    if (magic[0] != 'P' || magic[1] < '0' || magic[1] > '9')
        return -1;
    int n = toInt(magic + 1);
    if (n == (grey ? 5 : 6))
        return 1;
    if (n == (grey ? 2 : 3))
        return 0;
    return -1;
}

}  // namespace

bool OVXreadPNM(const unsigned char* bytes, std::size_t size, bool grey, OVXimage::Raster& r)
{
    PnmInput in(bytes, size);
    char magic[kMaxWord + 1], w[kMaxWord + 1], h[kMaxWord + 1], maxValue[kMaxWord + 1];
    if (!in.word(magic))
        return false;
    int binary = rasterKind(magic, grey);
    if (binary < 0 || !in.word(w) || !in.word(h) || !in.word(maxValue))
        return false;
    int width = toInt(w), height = toInt(h);
    if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide || toInt(maxValue) != 255)
        return false;

    std::size_t count = std::size_t(width) * std::size_t(height) * (grey ? 1 : 3);
    // Every sample takes at least one byte, so a short file is refused before
    // anything is allocated.
    if (binary ? (!in.endHeader() || in.remaining() < count) : in.remaining() < count)
        return false;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[count]);
    if (!pixels)
        return false;
    if (binary) {
        std::memcpy(pixels.get(), in.here(), count);
    } else {
        for (std::size_t k = 0; k < count; k++)
            if (!in.sample(pixels[k]))
                return false;
    }
    r.binary = binary;
    r.width = width;
    r.height = height;
    r.grey = grey ? 1 : 0;
    r.pixels = std::move(pixels);
    return true;
}
