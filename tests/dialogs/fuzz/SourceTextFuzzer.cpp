// libFuzzer target: a module file's bytes as the source display shows them.
// Checks that every byte offset lands on a character of the text, in order,
// and that a valid UTF-8 file shows exactly its own characters.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/SourceText.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void appendUtf8(std::string* out, unsigned long c)
{
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const SourceText source(bytes);
    const std::wstring& text = source.text();
    const long n = static_cast<long>(size);

    require(source.position(0) == 0 && source.position(n) == static_cast<long>(text.size()));
    for (long b = 1; b <= n; b++) {
        const long step = source.position(b) - source.position(b - 1);
        require(step == 0 || step == 1);
    }
    std::string encoded;
    for (wchar_t c : text) {
        const auto code = static_cast<unsigned long>(c);
        require(code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF));
        appendUtf8(&encoded, code);
    }

    // Every ASCII byte shows as itself where its offset lands (the CR of a
    // CR LF as the line feed, NUL as U+FFFD).
    for (long b = 0; b < n; b++) {
        const auto c = static_cast<unsigned char>(bytes[static_cast<std::size_t>(b)]);
        if (c >= 0x80)
            continue;
        const wchar_t shown = text[static_cast<std::size_t>(source.position(b))];
        const bool crlf = c == '\r' && b + 1 < n && bytes[static_cast<std::size_t>(b + 1)] == '\n';
        require(shown == (crlf ? L'\n' : c == 0 ? L'\xFFFD' : static_cast<wchar_t>(c)));
    }

    // The text written as UTF-8 reads back as itself (unless a lone CR came to
    // stand before a line feed, which then reads as one line end).
    if (text.find(L"\r\n") == std::wstring::npos)
        require(SourceText(encoded).text() == text);
    return 0;
}
