#pragma once

// What the texture image readers read from and how they sample: the bytes of
// a file or of memory, a cursor that reads them in order, and the grid of
// pixels that survive the cut to the size being decoded.
//
// A file is read piece by piece where the readers need it, never whole, so
// reading an image holds little more than the image it yields. Not
// thread-safe: a source and its cursors belong to one reader.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// The bytes of an image: a block of memory, or a regular file.
class OVXimageSource {
public:
    // The size bytes at bytes, read in place; they must outlive the source.
    OVXimageSource(const unsigned char* bytes, std::size_t size);
    // The regular file fileName, opened for reading. isOpen() is false for
    // anything else (a FIFO or a device would block or never end), a null
    // name, or a file that cannot be opened.
    explicit OVXimageSource(const char* fileName);
    // Closes the file.
    ~OVXimageSource();
    OVXimageSource(const OVXimageSource&) = delete;
    OVXimageSource& operator=(const OVXimageSource&) = delete;

    bool isOpen() const { return m_bytes || m_fd >= 0; }
    std::uint64_t size() const { return m_size; }
    // What fstat said of the open file (its device and inode name it whatever
    // path led there); null for memory or when nothing is open.
    const struct stat* fileStatus() const { return m_fd >= 0 ? &m_status : nullptr; }
    // Copies the n bytes at `at` into out; false when they do not all lie in
    // the data or cannot be read (a file cut short meanwhile).
    bool read(std::uint64_t at, std::size_t n, unsigned char* out) const;
    // The bytes when they lie in memory, else null.
    const unsigned char* memory() const { return m_bytes; }

private:
    const unsigned char* m_bytes = nullptr;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    struct stat m_status {};
};

// Reads a source's bytes in order: memory in place, a file through a buffer
// of the cursor's own that a seek into it keeps.
class OVXimageCursor {
public:
    explicit OVXimageCursor(const OVXimageSource& source, std::uint64_t at = 0);
    OVXimageCursor(const OVXimageCursor&) = delete;
    OVXimageCursor& operator=(const OVXimageCursor&) = delete;

    // The next byte, or -1 at the end of the data or when it cannot be read.
    int get() { return m_p < m_end ? *m_p++ : refill(); }
    // The next byte without taking it, or -1.
    int peek()
    {
        if (m_p < m_end)
            return *m_p;
        int c = refill();
        if (c >= 0)
            m_p--;
        return c;
    }
    // Passes over n bytes (reading them only when they lie in the buffer).
    void skip(std::uint64_t n);
    void seek(std::uint64_t at);
    std::uint64_t position() const { return m_start + static_cast<std::uint64_t>(m_p - m_begin); }

private:
    int refill();

    const OVXimageSource& m_source;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::uint64_t m_start = 0;  // the source position of m_begin
    const unsigned char* m_begin = nullptr;
    const unsigned char* m_p = nullptr;
    const unsigned char* m_end = nullptr;
};

// The pixels of a width x height image that a cut to cutWidth x cutHeight
// keeps, by nearest sample: cut pixel (x, y) is image pixel (column(x),
// row(y)) with column(x) = floor(x * width / cutWidth) (at most width - 1),
// likewise row(y). A cut never enlarges, so both are strictly increasing.
class OVXimageGrid {
public:
    // false when the columns' table cannot be allocated.
    bool init(int width, int height, int cutWidth, int cutHeight);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int cutWidth() const { return m_cutWidth; }
    int cutHeight() const { return m_cutHeight; }
    std::uint32_t column(int x) const { return m_columns[x]; }
    std::uint32_t row(int y) const;
    // The table of column(x) for x = 0 .. cutWidth - 1.
    const std::uint32_t* columns() const { return m_columns.get(); }

private:
    int m_width = 0, m_height = 0, m_cutWidth = 0, m_cutHeight = 0;
    double m_rowStep = 1;
    std::unique_ptr<std::uint32_t[]> m_columns;
};
