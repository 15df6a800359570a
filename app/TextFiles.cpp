#include "app/TextFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t largestFile = std::size_t(1) << 30;

wxString describe(int error, int otherwise)
{
    return wxString::FromUTF8(std::strerror(error ? error : otherwise));
}

}  // namespace

bool readWholeFile(const wxString& path, std::string& bytes, wxString& reason)
{
    errno = 0;
    FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f) {
        reason = describe(errno, ENOENT);
        return false;
    }
    std::string read;
    char block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        read.append(block, n);
        if (read.size() >= largestFile) {
            std::fclose(f);
            reason = describe(EFBIG, EFBIG);
            return false;
        }
    }
    // A directory opens, but reading it fails.
    const bool failed = std::ferror(f) != 0;
    const int error = errno;
    std::fclose(f);
    if (failed) {
        reason = describe(error, EIO);
        return false;
    }
    bytes = std::move(read);
    return true;
}

bool writeWholeFile(const wxString& path, const std::string& bytes, wxString& reason)
{
    errno = 0;
    FILE* f = std::fopen(path.fn_str(), "wb");
    if (!f) {
        reason = describe(errno, ENOENT);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int error = ok ? 0 : errno;
    // Buffered data is written only now: a full disk shows up here.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        reason = describe(error, EIO);
    return ok;
}
