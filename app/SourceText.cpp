/*
 * Decodes a module file's bytes into the UTF-32 text the source display shows, and maps the
 * compiler's byte offsets onto it. readSourceFile fetches the bytes, the constructor decodes them
 * while recording every byte that continues a character begun before it, and position subtracts
 * the count of such bytes up to an offset. For example, the bytes "a", C3 A9, "b" record {2}, so
 * offset 3 gives position 2, the "b".
 */
#include "app/SourceText.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(wchar_t) == 4, "the text is held as UTF-32");

namespace {

bool isTrailing(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at p (1 to 4), or 0 when none begins
// there. The second byte's range excludes overlong forms, surrogates and code
// points beyond U+10FFFF.
int sequenceLength(const unsigned char* p, std::size_t left)
{
    const unsigned char c = p[0];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else
        return 0;
    // Checking `left` before reading p[1] keeps a sequence cut short at the end of the file from
    // reading past the buffer; its bytes then show one by one as Latin-1.
    if (left < static_cast<std::size_t>(length) || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; i++)
        if (!isTrailing(p[i]))
            return 0;
    return length;
}

wchar_t decode(const unsigned char* p, int length)
{
    static const unsigned char leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    unsigned long code = p[0] & leadMask[length];
    for (int i = 1; i < length; i++)
        code = (code << 6) | (p[i] & 0x3F);
    return static_cast<wchar_t>(code);
}

}  // namespace

SourceText::SourceText(std::string_view bytes) : m_byteCount(static_cast<long>(bytes.size()))
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    m_text.reserve(n);
    for (std::size_t i = 0; i < n;) {
        // The LF is recorded as a continuation, so an offset pointing at it maps onto the single
        // line feed.
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') {
            m_text += L'\n';
            m_continuations.push_back(static_cast<long>(i + 1));
            i += 2;
            continue;
        }
        int length = sequenceLength(p + i, n - i);
        if (length == 0) {
            // Only this one byte is consumed, so the bytes after it are tried again as the start
            // of a sequence; a lone E9 shows as U+00E9.
            m_text += static_cast<wchar_t>(p[i]);  // Latin-1
            length = 1;
        } else
            m_text += p[i] == 0 ? L'\xFFFD' : decode(p + i, length);
        // Since i only grows, the offsets are appended in ascending order, which upper_bound in
        // position relies on.
        for (int k = 1; k < length; k++)
            m_continuations.push_back(static_cast<long>(i) + k);
        i += static_cast<std::size_t>(length);
    }
}

long SourceText::position(long byteOffset) const
{
    const long offset = std::clamp(byteOffset, 0L, m_byteCount);
    const auto before = std::upper_bound(m_continuations.begin(), m_continuations.end(), offset);
    return offset - static_cast<long>(before - m_continuations.begin());
}

bool readSourceFile(const String& file, std::string* bytes)
{
    bytes->clear();
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const int fd = ::open(file.cstr(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status {};
    // Checking the size up front keeps offsets within int; a file that grows while it is read is
    // caught again by the check in the loop.
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= INT_MAX;
    char block[65536];
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0 || bytes->size() + static_cast<std::size_t>(n) > INT_MAX)
            ok = false;
        else
            bytes->append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The bytes are cleared on failure, so a partial read is never handed on.
    if (!ok)
        bytes->clear();
    return ok;
}
