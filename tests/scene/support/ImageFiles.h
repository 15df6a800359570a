#pragma once

// Builders of PGM, PPM and SGI image files for tests, and a scratch directory
// that is removed with its files.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// An RGB picture, 3 bytes per pixel, rows top to bottom as files store them.
struct Picture {
    int width, height;
    Bytes rgb;
    const unsigned char* at(int x, int y) const { return &rgb[3 * (std::size_t(y) * width + x)]; }
};

// Pixel (x, y) = (x, y, x ^ y), so every pixel tells where it came from.
inline Picture coordinatePicture(int width, int height)
{
    Picture p{width, height, Bytes(3 * std::size_t(width) * height)};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char* q = &p.rgb[3 * (std::size_t(y) * width + x)];
            q[0] = static_cast<unsigned char>(x);
            q[1] = static_cast<unsigned char>(y);
            q[2] = static_cast<unsigned char>(x ^ y);
        }
    return p;
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// P6 (binary) or P3 (ASCII) of the picture; grey gives P5 / P2 of the red bytes.
inline Bytes pnm(const Picture& p, bool grey, bool binary)
{
    int kind = grey ? (binary ? 5 : 2) : (binary ? 6 : 3);
    Bytes out = text("P" + std::to_string(kind) + "\n" + std::to_string(p.width) + " " +
                     std::to_string(p.height) + "\n255\n");
    for (std::size_t k = 0; k < p.rgb.size(); k += grey ? 3 : 1) {
        if (binary) {
            out.push_back(p.rgb[k]);
        } else {
            Bytes v = text(std::to_string(p.rgb[k]) + ((k / (grey ? 3 : 1)) % 12 == 11 ? "\n" : " "));
            out.insert(out.end(), v.begin(), v.end());
        }
    }
    return out;
}

inline void put16(Bytes& b, std::size_t at, unsigned v, bool big)
{
    b[at + (big ? 0 : 1)] = static_cast<unsigned char>(v >> 8);
    b[at + (big ? 1 : 0)] = static_cast<unsigned char>(v);
}

inline void put32(Bytes& b, std::size_t at, std::uint32_t v, bool big)
{
    put16(b, at + (big ? 0 : 2), v >> 16, big);
    put16(b, at + (big ? 2 : 0), v & 0xffff, big);
}

// Run-length packets of one row: repeats for runs of 3 or more, else literals.
inline Bytes rleRow(const unsigned char* row, int n)
{
    Bytes out;
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 127 && row[i + run] == row[i])
            run++;
        if (run >= 3) {
            out.push_back(static_cast<unsigned char>(run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        int start = i, len = 0;
        while (i < n && len < 127 && !(i + 2 < n && row[i] == row[i + 1] && row[i] == row[i + 2])) {
            i++;
            len++;
        }
        out.push_back(static_cast<unsigned char>(0x80 | len));
        out.insert(out.end(), row + start, row + start + len);
    }
    out.push_back(0);
    return out;
}

// An SGI file of the picture with `channels` channels (1: red only), lines
// stored in the picture's row order.
inline Bytes sgi(const Picture& p, bool rle, bool big, int channels = 3)
{
    Bytes out(512, 0);
    if (big) {
        out[0] = 0x01;
        out[1] = 0xDA;
    } else {
        put16(out, 0, 474, false);
    }
    put16(out, 2, (rle ? 1u : 0u) << 8 | 1u, big);
    put16(out, 4, 3, big);
    put16(out, 6, p.width, big);
    put16(out, 8, p.height, big);
    put16(out, 10, channels, big);
    std::size_t rows = std::size_t(p.height) * channels;
    std::vector<Bytes> data(rows);
    for (int z = 0; z < channels; z++)
        for (int y = 0; y < p.height; y++) {
            Bytes row(p.width);
            for (int x = 0; x < p.width; x++)
                row[x] = p.at(x, y)[z];
            data[y + std::size_t(z) * p.height] = rle ? rleRow(row.data(), p.width) : row;
        }
    if (rle) {
        std::size_t offset = 512 + 8 * rows;
        out.resize(offset);
        for (std::size_t r = 0; r < rows; r++) {
            put32(out, 512 + 4 * r, static_cast<std::uint32_t>(out.size()), big);
            put32(out, 512 + 4 * (rows + r), static_cast<std::uint32_t>(data[r].size()), big);
            out = out + data[r];
        }
    } else {
        for (const Bytes& row : data)
            out = out + row;
    }
    return out;
}

// The byte that column c of the shared run-length row below holds.
inline unsigned char sharedRowValue(std::uint32_t c) { return static_cast<unsigned char>(c * 7 + (c >> 8)); }

// A big-endian SGI run-length file that declares xsize x ysize pixels in three
// channels but stores one row of xsize one-byte literal packets and its end
// marker, which every row of the file names: the row of line y and channel z
// starts s = (3y + z) mod shifts packets in (always at the start when shifts
// is 0), so it holds sharedRowValue(s + c) in column c < xsize - s and 0 after.
inline Bytes sgiSharedRows(std::uint32_t xsize, std::uint32_t ysize, std::uint32_t shifts = 0)
{
    Bytes out(512, 0);
    out[0] = 0x01;
    out[1] = 0xDA;
    put16(out, 2, 1u << 8 | 1u, true);
    put16(out, 4, 3, true);
    put16(out, 6, xsize, true);
    put16(out, 8, ysize, true);
    put16(out, 10, 3, true);
    std::size_t rows = std::size_t(ysize) * 3;
    std::uint32_t data = static_cast<std::uint32_t>(512 + 8 * rows);
    out.resize(data);
    for (std::size_t r = 0; r < rows; r++) {
        std::uint32_t y = static_cast<std::uint32_t>(r % ysize), z = static_cast<std::uint32_t>(r / ysize);
        std::uint32_t s = shifts ? (3 * y + z) % shifts : 0;
        put32(out, 512 + 4 * r, data + 2 * s, true);
        put32(out, 512 + 4 * (rows + r), 2 * (xsize - s) + 1, true);
    }
    for (std::uint32_t c = 0; c < xsize; c++) {
        out.push_back(0x81);
        out.push_back(sharedRowValue(c));
    }
    out.push_back(0);
    return out;
}

class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = std::filesystem::temp_directory_path() / "zxsceneXXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        m_path = ::mkdtemp(buf.data()) ? buf.data() : "";
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string write(const std::string& name, const Bytes& data) const
    {
        std::string path = m_path + "/" + name;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        return path;
    }
    std::string path(const std::string& name) const { return m_path + "/" + name; }
    // A file of `size` bytes that holds `head` at its start and zeros after it,
    // without writing the zeros (a sparse file on most file systems).
    std::string writeSparse(const std::string& name, const Bytes& head, std::uint64_t size) const
    {
        std::string path = write(name, head);
        if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
            return "";
        return path;
    }

private:
    std::string m_path;
};
