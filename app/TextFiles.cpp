/*
 * Loads and saves whole files for the text windows. Every failure becomes a reason in words
 * through zx::fileErrorText.
 */
#include "app/TextFiles.h"

#include <cerrno>
#include <unistd.h>

#include "foundation/RegularFile.h"
#include "graph/ReplacingFile.h"

namespace {

constexpr std::size_t largestFile = std::size_t(1) << 30;

wxString describe(int error)
{
    return wxString::FromUTF8(zx::fileErrorText(error).c_str());
}

}  // namespace

bool readWholeFile(const wxString& path, std::string& bytes, wxString& reason)
{
    int error = 0;
    const int fd = zx::openRegularFile(path.fn_str(), &error);
    if (fd < 0) {
        reason = describe(error);
        return false;
    }
    std::string read;
    char block[65536];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        read.append(block, static_cast<std::size_t>(n));
        // Because the check follows the append, a file of exactly 1 << 30 bytes fails with EFBIG.
        if (read.size() >= largestFile) {
            error = EFBIG;
            break;
        }
    }
    ::close(fd);
    if (error) {
        reason = describe(error);
        return false;
    }
    // Moved only on success, so the caller's bytes stay as they were on any failure.
    bytes = std::move(read);
    return true;
}

bool writeWholeFile(const wxString& path, const std::string& bytes, wxString& reason)
{
    ReplacingFile file(path.fn_str(), ReplacingFile::Links::replace);
    if (file.open() == ReplacingFile::Opened::yes && file.write(bytes) && file.commit())
        return true;
    // EIO stands in when ReplacingFile gives no reason, so `reason` is never left blank.
    reason = describe(file.reason() ? file.reason() : EIO);
    return false;
}
