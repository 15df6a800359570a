#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Writes a file so that it is replaced only when complete: the text goes to a
// new temporary file in the target's directory, which, once everything is
// written, flushed and synced, is renamed over the target, and the directory
// is synced after the rename. Until then, and after any failure, the target
// stays as it was. The graph and rule writers use it, and so does every save
// of the windows (texts, the console, pictures, screenshots, HTML pages).
//
// Permissions: the temporary file is the saver's alone (mode 0600, and a
// folder's default ACL masked to nothing by that mode) until just before the
// rename; then it gets what an existing target has: its owner and group (as
// far as the system lets the saver give them: root all, a user a group of the
// user's), its access ACL exactly (none where it has none, whatever the
// folder's default ACL), its other extended attributes where the system
// allows (not file capabilities or integrity measures, which a write to the
// old file would drop) and its mode. A target's access list (any "system."
// attribute) that cannot be read or carried over fails the save with the
// system's reason, the target untouched, rather than let in users the old
// file kept out. A new file gets what a plain fopen's would get there: in a
// folder with a default ACL, that ACL within mode 0666 (the umask does not
// count there); elsewhere mode 0666 less the umask.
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
// Links that others planted: the writer walks the target's path itself, name
// by name, and in a sticky directory that others may write (/tmp) follows a
// link only when it belongs to the saver (the effective uid) or to the
// directory's owner: a link to a folder on the way (also one followed by a
// ".." after it) in both modes, and with Links::follow the link at the target
// and every link of its chain. Else the target is refused with EACCES
// ("Permission denied") and nothing is written. It is Linux's rule for the
// links it follows (fs.protected_symlinks), applied always, also where the
// system has it switched off. Every later step (the old file, the temporary
// file, the rename) is done in the directory the walk reached, so a directory
// renamed or a link planted meanwhile does not change where the save goes.
// As for the system, more than 40 links on the way are refused with ELOOP.
//
// Temporary files: "<name>.zxsave-<pid>-<n>" beside the target "<name>" (or,
// when that name is too long, ".zxsave-<hash of name>-<pid>-<n>"). A writer
// holds an exclusive lock (flock) on its file until it is done, so a file of
// that form that nobody holds, of a process that no longer runs, was left by
// a save that never finished (the process was killed): open() removes those
// of its target before it starts, regular files of exactly that form only
// (decimal numbers as the writer writes them, nothing after), so
// "<name>.zxsave-notes" stays. Saves of one target at the same time (threads
// or processes of one system) therefore all succeed; the last rename wins.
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
    // Test seam: the writer waits this long between creating its temporary
    // file and locking it, where another save's clean-up could look at it; 0
    // for not at all.
    static void pauseBeforeLockingForTesting(int milliseconds);

private:
    bool fail(int error);
    bool findTarget();
    Opened lookAtOldFile();
    bool readAttributes(int target);
    bool createTemporary();
    void removeStaleTemporaries() const;
    bool takeTargetsPermissions();
    bool carryAttributes(int fd) const;
    void discard();

    std::string m_path;       // the target as given
    Links m_links;
    int m_folder;             // the target's directory once open() walked to it (O_PATH), else -1
    std::string m_name;       // the target's name in it ("." for a path that names a directory)
    std::string m_shown;      // a path of the directory for the watcher: "" or ending in "/"
    std::string m_temporary;  // the temporary file's name in the directory
    FILE* m_file;
    bool m_ok;
    bool m_committed;
    int m_error;
    int m_refusal;            // why open() refused the target, else 0
    mode_t m_mode;            // the new file's permissions: the old file's or a new file's
    uid_t m_owner;            // the old file's owner and group, when m_keepOwner
    gid_t m_group;
    bool m_keepOwner;         // the target existed: its owner and attributes are carried over
    std::vector<std::pair<std::string, std::string>> m_attributes;  // the old file's extended attributes
};
