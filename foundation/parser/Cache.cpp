/*
 * Reads a file or a text in memory one character at a time for the parser. The inline getChar
 * serves characters from the text or from the block buffer, and falls back to readSlow and refill,
 * which seek and read a new block whenever the position leaves the buffered one. m_bufferStart and
 * m_bufferFill say which positions are buffered; every call that changes the source sets both to
 * -1, so the next read refills. setString overrides an open file until clearString gives the
 * file's length back. Line numbers are counted on from a remembered position, which forgetLines
 * resets whenever the source changes.
 */
#include "foundation/parser/Cache.h"

#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "foundation/Assert.h"
#include "foundation/RegularFile.h"
#include "foundation/parser/ReadWatch.h"

Cache::Cache(int size)
    : m_file(nullptr),
      m_length(0),
      m_pos(0),
      m_bufferStart(-1),
      m_bufferFill(-1),
      m_bufferSize(size),
      m_string(nullptr),
      m_linePos(0),
      m_lineCount(1)
{
    // The block size must be positive, since refill allocates and reads that many characters at
    // once.
    int Size = size;
    ZX_ASSERT(0 < Size);
}

Cache::~Cache() = default;

bool Cache::open(const char* fileName)
{
    if (!fileName)
        return false;
    // Only a regular file: opening a FIFO for reading would wait for a writer.
    const int fd = zx::openRegularFile(fileName, nullptr);
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return false;
    }
    return open(f);
}

bool Cache::open(FILE* f)
{
    if (!f)
        return false;
    // Reopening the same FILE keeps it open; only a different file is closed first.
    if (m_file && m_file != f)
        close();
    m_file = f;
    struct stat info;
    // From here on the Cache owns f, so each failure path below closes it through close().
    if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
        close();
        return false;
    }
    // The size decides where reading ends; positions are 32-bit, so a file that
    // does not fit is refused rather than read partly.
    off_t size = -1;
    if (fseeko(f, 0, SEEK_END) == 0)
        size = ftello(f);
    if (size < 0 || size > INT32_MAX || fseeko(f, 0, SEEK_SET) != 0) {
        close();
        return false;
    }
    if (m_string)
        return true;  // memory mode goes on; the file is read after clearString()
    m_length = static_cast<std::int32_t>(size);
    m_pos = 0;
    m_bufferStart = -1;
    m_bufferFill = -1;
    forgetLines();
    // refill reads the block at 0 and steps past its first character, so the position is put back
    // to 0 for the first getChar.
    refill();
    m_pos = 0;
    return true;
}

void Cache::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_pos = 0;
    m_bufferStart = -1;
    m_bufferFill = -1;
    m_buffer.reset();
    // In memory mode the length belongs to the text and stays.
    if (!m_string)
        m_length = 0;
    forgetLines();
}

bool Cache::setString(const char* text)
{
    if (!text)
        return false;
    std::size_t n = std::strlen(text);
    if (n > static_cast<std::size_t>(INT32_MAX))
        return false;
    m_string = text;
    m_length = static_cast<std::int32_t>(n);
    m_pos = 0;
    m_buffer.reset();
    m_bufferStart = -1;
    m_bufferFill = -1;
    forgetLines();
    return true;
}

void Cache::clearString()
{
    if (!m_string)
        return;
    m_string = nullptr;
    // Back to the file, if one is still open; its size was lost to the text.
    m_length = 0;
    // setString freed the buffer, so the next read goes through refill, which seeks to the
    // position itself.
    if (m_file && fseeko(m_file, 0, SEEK_END) == 0) {
        off_t size = ftello(m_file);
        if (size >= 0 && size <= INT32_MAX)
            m_length = static_cast<std::int32_t>(size);
    }
    forgetLines();
}

char Cache::readSlow()
{
    // Inside the text, getChar never gets here, so in memory mode this path only covers positions
    // out of range.
    if (m_pos < 0 || m_pos >= m_length || m_string)
        return 0;
    return refill();
}

char Cache::refill()
{
    if (!m_file)
        return 0;
    // A stopped watch ends the file where the reading stands.
    if (ReadWatch* watch = ReadWatch::current(); watch && !watch->beforeBlock(m_pos, m_length)) {
        // With the length cut to the position, eof() turns true and every later getChar gives 0.
        m_length = m_pos;
        return 0;
    }
    // Allocated lazily, because close and setString free the buffer.
    if (!m_buffer)
        m_buffer.reset(new char[static_cast<std::size_t>(m_bufferSize)]);
    if (fseeko(m_file, m_pos, SEEK_SET) != 0) {
        // A negative position makes getChar give 0 until setPos moves it again.
        m_pos = -1;
        return 0;
    }
    // Near the end fewer than m_bufferSize characters arrive, and m_bufferFill records how many
    // are valid.
    std::size_t n = std::fread(m_buffer.get(), 1, static_cast<std::size_t>(m_bufferSize), m_file);
    m_bufferStart = m_pos;
    m_bufferFill = static_cast<std::int32_t>(n);
    if (n == 0)
        return 0;  // the file shrank or cannot be read here: like the end
    // refill is asked for the character at m_pos, so, like getChar, it returns that character and
    // steps past it.
    m_pos++;
    return m_buffer[0];
}

void Cache::copy(int from, int to, char* dst)
{
    if (!dst)
        return;
    // For example, from -3 and to 5 on a 4-character source copy positions 0 to 3 and put the 0 at
    // dst[4].
    if (from < 0)
        from = 0;
    if (to > m_length)
        to = m_length;
    m_pos = from;
    int k = 0;
    for (int p = from; p < to; p++) {
        char c = getChar();
        dst[k++] = c;
        if (c == 0)
            return;
    }
    dst[k] = 0;
}

int Cache::getLineNumber()
{
    std::int32_t target = m_pos < m_length ? m_pos : m_length;
    // Asked at 10 and then at 25, only positions 10 to 24 are scanned. Asked at 5 after that,
    // counting restarts from 0.
    if (target < m_linePos) {
        m_linePos = 0;
        m_lineCount = 1;
    }
    if (m_string) {
        for (std::int32_t p = m_linePos; p < target; p++)
            if (m_string[p] == '\n')
                m_lineCount++;
    } else if (m_file) {
        // getChar moves the position and may replace the buffered block, so the reader's position
        // is saved and restored.
        std::int32_t saved = m_pos;
        m_pos = m_linePos;
        for (std::int32_t p = m_linePos; p < target; p++)
            if (getChar() == '\n')
                m_lineCount++;
        m_pos = saved;
    }
    if (target > m_linePos)
        m_linePos = target;
    return m_lineCount;
}

void Cache::forgetLines()
{
    m_linePos = 0;
    m_lineCount = 1;
}
