#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/types.h>

// Writes a file so that it is replaced only when complete: the text goes to a
// new temporary file in the target's directory, which, once everything is
// written, flushed and synced, is renamed over the target, and the directory
// is synced after the rename. Until then, and after any failure, the target
// stays as it was. The graph and rule writers use it, and so does every save
// of the windows (texts, the console, pictures, screenshots, HTML pages).
//
// Permissions: the temporary file is the saver's alone (mode 0600) until just
// before the rename; then it gets an existing target's mode, owner and group
// (the owner and group as far as the system lets the saver give them: root
// all, a user a group of the user's), or a new file's mode, 0666 less the
// umask, as a plain fopen would give it.
//
// Targets: by default (Links::follow, the graph and rule writers) a symbolic
// link is followed (also one whose file does not exist yet), so the link
// stays a link and the file it names gets the content. With Links::replace
// (the windows' saves of the user's files) a link at the target is replaced
// by the new file and the file it names is neither opened nor changed,
// whatever it is. A target that exists but is no regular file (a directory, a
// device, a FIFO, a socket) is refused without being opened: renaming over it
// would put a regular file in its place, and opening a FIFO would wait for a
// reader.
//
// Links that others planted (Links::follow): in a sticky directory that others
// may write (/tmp), a link is followed only when it belongs to the saver (the
// effective uid) or to the directory's owner, at every step of a chain; else the
// target is refused with EACCES ("Permission denied") and nothing is written.
// This is the system's own rule for the links it follows (Linux's
// fs.protected_symlinks), which never sees the links the writer reads itself.
//
// Temporary files: "<name>.zxsave-<pid>-<n>" beside the target "<name>" (or,
// when that name is too long, ".zxsave-<hash of name>-<pid>-<n>"). A writer
// holds an exclusive lock (flock) on its file until it is done, so a file of
// that form that nobody holds was left by a save that never finished (the
// process was killed): open() removes those of its target before it starts,
// regular files of exactly that form only (decimal numbers as the writer
// writes them, nothing after), so "<name>.zxsave-notes" stays.
//
// Errors: after a failure, error() is the system's reason (an errno value), or
// 0 when the target was refused (nothing of the system failed); reason() is
// error() or, for a refused target, the refusal (EISDIR or
// zx::notRegularFile, see foundation/RegularFile.h), for zx::fileErrorText.
// The destructor leaves errno as it was.
//
// Not thread-safe: one thread per object.
class ReplacingFile {
public:
    enum class Opened {
        yes,           // the temporary file is ready
        cannotCreate,  // it cannot be created, or the target may not be written
        notAFile,      // the target exists and is no regular file
    };

    // What becomes of a symbolic link at the target (see above).
    enum class Links {
        follow,   // the file it names gets the content
        replace,  // the link is replaced; the file it names stays as it is
    };

    explicit ReplacingFile(const char* target, Links links = Links::follow);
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
    // error(), or the refusal of a target that is no regular file; 0 for none.
    int reason() const { return m_refusal ? m_refusal : m_error; }

    // Test seam: after this many more bytes, every write fails as on a full
    // disk; a negative count switches it off.
    static void failWritesAfterForTesting(long bytes);
    // Test seam: watcher (null for none) is called with the temporary file's
    // path at the moments another user could look at it: once it is created,
    // after every write and just before it is renamed over the target.
    static void watchTemporaryForTesting(void (*watcher)(const char* temporary));
    // Test seam: uid stands for the saver's (the effective uid) where links
    // are followed (see above); a negative uid switches it off.
    static void saverUidForTesting(long uid);

private:
    bool fail(int error);
    bool createTemporary();
    void removeStaleTemporaries() const;
    void takeTargetsOwnerAndMode() const;
    void discard();

    std::string m_target;     // the file to replace (links followed unless replaced)
    std::string m_directory;  // its directory, ending in "/"
    std::string m_temporary;
    FILE* m_file;
    bool m_ok;
    bool m_committed;
    bool m_resolved;          // m_target could be worked out
    Links m_links;
    int m_error;
    int m_refusal;            // why open() refused the target, else 0
    mode_t m_mode;            // the new file's permissions: the old file's or a new file's
    uid_t m_owner;            // the old file's owner and group, when m_keepOwner
    gid_t m_group;
    bool m_keepOwner;
};
