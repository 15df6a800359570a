/*
 * Implements the byte source, the in-order cursor and the sampling grid that the image readers
 * share. A source answers reads at any offset, from memory in place or with pread on a regular
 * file. A cursor walks one source, holding memory whole and a file through its own 64 KiB buffer,
 * which it refills at the current position. The grid maps each kept column and row of the cut to
 * an image pixel. A cursor keeps a reference to its source, which must outlive it.
 */
#include "scene/OVXimageInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/RegularFile.h"

namespace {

// Large enough that the rows of a run-length file, stored one after the
// other, come in a few reads; small beside any texture.
constexpr std::size_t kCursorBuffer = 64 * 1024;

}  // namespace

// ---- source ---------------------------------------------------------------------------

OVXimageSource::OVXimageSource(const unsigned char* bytes, std::size_t size)
    : m_bytes(bytes ? bytes : reinterpret_cast<const unsigned char*>("")), m_size(bytes ? size : 0)
{
}

OVXimageSource::OVXimageSource(const char* fileName)
{
    if (!fileName)
        return;
    int fd = zx::openRegularFile(fileName, nullptr);
    if (fd < 0)
        return;
    // A negative st_size is refused, so the unsigned m_size below is exact.
    if (::fstat(fd, &m_status) != 0 || m_status.st_size < 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(m_status.st_size);
}

OVXimageSource::~OVXimageSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OVXimageSource::read(std::uint64_t at, std::size_t n, unsigned char* out) const
{
    // Written as n > m_size - at so that at + n cannot overflow: at = 10 and n = 5 on a 12-byte
    // source gives 5 > 2, refused.
    if (at > m_size || n > m_size - at)
        return false;
    if (m_bytes) {
        std::memcpy(out, m_bytes + at, n);
        return true;
    }
    // pread may return fewer bytes than asked, so out and at advance until all n bytes are copied.
    while (n > 0) {
        ssize_t got = ::pread(m_fd, out, n, static_cast<off_t>(at));
        if (got <= 0)
            return false;  // an error, or the file became shorter
        out += got;
        at += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// ---- cursor ---------------------------------------------------------------------------

OVXimageCursor::OVXimageCursor(const OVXimageSource& source, std::uint64_t at) : m_source(source)
{
    seek(at);
}

void OVXimageCursor::seek(std::uint64_t at)
{
    const unsigned char* bytes = m_source.memory();
    // Memory is held whole, so a seek inside it only moves m_p; a position past its end falls
    // through to hold nothing, and get() then reaches refill, which gives -1 for memory.
    if (bytes && at <= m_source.size()) {
        m_start = 0;
        m_begin = bytes;
        m_end = bytes + m_source.size();
        m_p = bytes + at;
        return;
    }
    std::uint64_t held = static_cast<std::uint64_t>(m_end - m_begin);
    // A seek anywhere in the held buffer, its end included, reuses it: with m_start = 65536 and
    // 100 bytes held, at = 65600 sets m_p 64 bytes in.
    if (at >= m_start && at - m_start <= held) {
        m_p = m_begin + (at - m_start);
        return;
    }
    // Outside what is held (for memory: past its end): nothing is held, and
    // the next read starts there.
    m_start = at;
    m_begin = m_p = m_end = nullptr;
}

void OVXimageCursor::skip(std::uint64_t n)
{
    // Beyond the held bytes, seek drops the buffer, so the skipped bytes are never read.
    if (n <= static_cast<std::uint64_t>(m_end - m_p))
        m_p += n;
    else
        seek(position() + n);
}

int OVXimageCursor::refill()
{
    std::uint64_t at = position();
    // Memory never refills: every byte of it was held from the seek on.
    if (m_source.memory() || at >= m_source.size())
        return -1;
    if (!m_buffer) {
        m_buffer.reset(new (std::nothrow) unsigned char[kCursorBuffer]);
        if (!m_buffer)
            return -1;
    }
    // Never more than what is left: with 10 bytes left in the file, only 10 are read.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCursorBuffer, m_source.size() - at));
    if (!m_source.read(at, n, m_buffer.get()))
        return -1;
    m_start = at;
    m_begin = m_p = m_buffer.get();
    m_end = m_begin + n;
    // Takes the first byte of the new piece, as get() would.
    return *m_p++;
}

// ---- grid ----------------------------------------------------------------------------------

bool OVXimageGrid::init(int width, int height, int cutWidth, int cutHeight)
{
    m_width = width;
    m_height = height;
    m_cutWidth = cutWidth;
    m_cutHeight = cutHeight;
    // With a 1000-row image cut to 256, the step is 3.90625, so row 255 is floor(996.09) = 996.
    m_rowStep = double(height) / cutHeight;
    // At least one entry, so a zero cutWidth still yields a table.
    m_columns.reset(new (std::nothrow) std::uint32_t[cutWidth > 0 ? cutWidth : 1]);
    if (!m_columns)
        return false;
    double step = double(width) / cutWidth;
    for (int x = 0; x < cutWidth; x++)
        m_columns[x] = static_cast<std::uint32_t>(std::min<std::size_t>(std::size_t(x * step), width - 1));
    return true;
}

std::uint32_t OVXimageGrid::row(int y) const
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(std::size_t(y * m_rowStep), m_height - 1));
}
