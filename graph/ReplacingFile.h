#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Writes a file so that it is replaced only when complete: the text goes to a
// new temporary file in the target's directory, which, once everything is
// written, flushed and synced, is renamed over the target (keeping an existing
// target's permissions), and the directory is synced after the rename. Until
// then, and after any failure, the target stays as it was. The graph and rule
// writers use it.
//
// Targets: a symbolic link is followed (also one whose file does not exist
// yet), so the link stays a link and the file it names gets the content. A
// target that exists but is no regular file (a directory, a device, a FIFO, a
// socket) is refused: renaming over it would put a regular file in its place.
//
// Temporary files: "<name>.zxsave-<pid>-<n>" beside the target "<name>" (or,
// when that name is too long, ".zxsave-<hash of name>-<pid>-<n>"). A writer
// holds an exclusive lock (flock) on its file until it is done, so a file of
// that form that nobody holds was left by a save that never finished (the
// process was killed): open() removes those of its target before it starts.
//
// Errors: after a failure, error() is the system's reason (an errno value), or
// 0 when the target was refused (nothing of the system failed). The
// destructor leaves errno as it was.
//
// Not thread-safe: one thread per object.
class ReplacingFile {
public:
    enum class Opened {
        yes,           // the temporary file is ready
        cannotCreate,  // it cannot be created, or the target may not be written
        notAFile,      // the target exists and is no regular file
    };

    explicit ReplacingFile(const char* target);
    // Removes the temporary file unless commit() succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; nothing else happens unless it says yes.
    Opened open();
    // Appends n bytes; false once any write failed (later writes do nothing).
    bool write(const char* data, std::size_t n);
    bool write(const std::string& s) { return write(s.data(), s.size()); }
    // Flushes, syncs, closes and renames over the target. False when anything
    // failed: the temporary file is removed and the target is untouched.
    bool commit();
    // Whether every write so far succeeded.
    bool ok() const { return m_ok; }
    // The system's reason for the first failure (errno), 0 for none or a
    // refused target.
    int error() const { return m_error; }

    // Test seam: after this many more bytes, every write fails as on a full
    // disk; a negative count switches it off.
    static void failWritesAfterForTesting(long bytes);

private:
    bool fail(int error);
    bool createTemporary();
    void removeStaleTemporaries() const;
    void discard();

    std::string m_target;     // the file to replace (links followed)
    std::string m_directory;  // its directory, ending in "/"
    std::string m_temporary;
    FILE* m_file;
    bool m_ok;
    bool m_committed;
    bool m_resolved;          // m_target could be worked out
    int m_error;
};
