#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

// Buffered character input of the scanner and parser engine.
//
// A Cache reads either a file, through a block buffer of bufferSize
// characters, or a 0-terminated text held in memory ("memory mode"), one
// character at a time. Its reader may set the read position back or forward at
// will: the scanner and the parser backtrack this way after every failed match.
// Setting the position within the buffered block is free; a read outside it
// costs one seek and one block read.
//
// The character 0 doubles as the end-of-input mark: getChar() gives 0 at and
// past the end, after a failed seek, and for a 0 byte inside a file (which
// therefore reads like the end to every reader that stops at 0).
//
// Memory mode is on from setString() to clearString() and takes precedence
// over an open file. The text is read in place, never copied: it must stay
// unchanged and alive while it is read.
//
// Sources are limited to positions that fit a 32-bit signed number: a file of
// 2 GiB or more cannot be opened, and neither can such a text be set.
//
// A file is read under the thread's ReadWatch, when it has one: the watch
// hears of every block before it is read and may end the file there.
//
// Not thread-safe: one thread at a time per Cache.
class Cache {
public:
    // No file, no buffer, not in memory mode, position 0. size is the block
    // size in characters; asserts "0 < Size".
    explicit Cache(int size);
    // Frees the buffer. An open file is not closed: its owner closes it first
    // (close()).
    ~Cache();

    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Opens the file for binary reading and reads its first block; position 0.
    // False when it cannot be opened, is not a regular file (a directory, a
    // FIFO, a device: refused without waiting, see zx::openRegularFile), or
    // its size cannot be found (the Cache is then closed). A file already
    // open in this Cache is closed first.
    bool open(const char* fileName);
    // The same for a file the caller opened (false for null). The Cache takes
    // the file over: close() closes it.
    bool open(FILE* f);
    // Closes the open file, if any; position 0, nothing buffered, buffer freed.
    // Outside memory mode the source is then empty (length 0).
    void close();

    // Enters memory mode on text (not copied): position 0, buffer freed. False
    // for a null text. An open file stays open.
    bool setString(const char* text);
    // Leaves memory mode; the text is not freed.
    void clearString();

    // The character at the read position, which then moves on by one; 0
    // without moving at or past the end, at a negative position, or when the
    // file cannot be read there (a failed seek also sets the position to -1).
    char getChar()
    {
        if (m_pos >= 0 && m_pos < m_length) {
            if (m_string)
                return m_string[m_pos++];
            std::int32_t off = m_pos - m_bufferStart;
            if (m_bufferStart >= 0 && off >= 0 && off < m_bufferFill) {
                m_pos++;
                return m_buffer[off];
            }
        }
        return readSlow();
    }

    // The characters that getChar() would give from the read position on
    // without reading the file again, as they stand in the buffered block or
    // the text (the end of the input not among them): their address, and
    // their count in *count (0, and null, when none is buffered there). Valid
    // until the next read outside the block; the position does not move.
    const char* buffered(int* count) const
    {
        *count = 0;
        if (m_pos < 0 || m_pos >= m_length)
            return nullptr;
        if (m_string) {
            *count = m_length - m_pos;
            return m_string + m_pos;
        }
        std::int32_t off = m_pos - m_bufferStart;
        if (m_bufferStart < 0 || off < 0 || off >= m_bufferFill)
            return nullptr;
        *count = std::min(m_bufferFill - off, m_length - m_pos);
        return m_buffer.get() + off;
    }

    // True when the read position is at or past the end.
    bool eof() const { return m_length <= m_pos; }
    int getPos() const { return m_pos; }
    // Any value may be set; a later read outside the buffered block refills it.
    void setPos(int p) { m_pos = p; }

    // Copies the characters at from..to-1 (from raised to 0, to lowered to the
    // length) into dst and 0-terminates it; stops after a copied 0. dst must
    // hold to - from + 1 characters. Moves the read position to just after the
    // last character read.
    void copy(int from, int to, char* dst);

    // 1 + the number of line feeds (character 10) before the read position,
    // which is unchanged afterwards. 1 on a closed Cache.
    int getLineNumber();

private:
    char readSlow();
    char refill();
    void forgetLines();

    FILE* m_file;
    std::int32_t m_length;
    std::int32_t m_pos;
    std::unique_ptr<char[]> m_buffer;
    std::int32_t m_bufferStart;
    std::int32_t m_bufferFill;
    std::int32_t m_bufferSize;
    const char* m_string;
    // The last line count, so that line numbers asked for in reading order
    // cost only the characters read since the previous question.
    std::int32_t m_linePos;
    std::int32_t m_lineCount;
};
