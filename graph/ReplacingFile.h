#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Writes a file so that it is replaced only when complete: the text goes to a
// new temporary file in the target's directory, which, once everything is
// written, flushed and synced, is renamed over the target (keeping an existing
// target's permissions; a symbolic link is followed). Until then, and after any
// failure, the target stays as it was. The graph and rule writers use it.
//
// Not thread-safe: one thread per object.
class ReplacingFile {
public:
    explicit ReplacingFile(const char* target);
    // Removes the temporary file unless commit() succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; false when it cannot be created or the target
    // exists and may not be written (nothing else happens then).
    bool open();
    // Appends n bytes; false once any write failed (later writes do nothing).
    bool write(const char* data, std::size_t n);
    bool write(const std::string& s) { return write(s.data(), s.size()); }
    // Flushes, syncs, closes and renames over the target. False when anything
    // failed: the temporary file is removed and the target is untouched.
    bool commit();
    // Whether every write so far succeeded.
    bool ok() const { return m_ok; }

    // Test seam: after this many more bytes, every write fails as on a full
    // disk; a negative count switches it off.
    static void failWritesAfterForTesting(long bytes);

private:
    void discard();
    std::string temporaryName(bool shortForm, unsigned serial) const;

    std::string m_target;
    std::string m_temporary;
    FILE* m_file;
    bool m_ok;
    bool m_committed;
};
