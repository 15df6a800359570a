#pragma once

#include <string>
#include <sys/types.h>

// Reading files that a user names: only regular files are read. A FIFO, a
// device or a socket could block the reader for good or never end, and a
// directory holds no text; they are refused before anything is read, and
// opening never waits (see openRegularFile).
namespace zx {

// The reason code of a file that exists but is no regular file and no
// directory (a FIFO, a device, a socket): no errno value says it.
constexpr int notRegularFile = -1;

// Why a file of that mode may not be read or replaced: 0 for a regular file,
// EISDIR for a directory, notRegularFile for anything else.
int refusalOf(mode_t mode);

// A reason code as the user reads it: the system's text (strerror, "No space
// left on device") for an errno value, "Not a regular file" for
// notRegularFile, "Unknown error" for 0.
std::string fileErrorText(int error);

// Opens path for reading when it names a regular file (links followed):
// a descriptor in blocking mode, closed on exec, that the caller closes.
// -1 otherwise, with *error (when not null) the system's reason or the
// refusal (refusalOf). The file's kind is checked before the open and again
// on the open descriptor, which is opened without waiting, so a FIFO put in
// its place meanwhile is refused as well.
int openRegularFile(const char* path, int* error);

}  // namespace zx
