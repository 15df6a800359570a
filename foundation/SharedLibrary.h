#pragma once

#include "foundation/String.h"

// One loaded shared library (a shared object opened with dlopen), and the
// lookup of the symbols it exports.
//
// Names: a name with "/" is that file. A name without "/" is looked for in
// the directories the platform's loader would search (LD_LIBRARY_PATH as the
// loader read it at the program's start, the core library's run path, the
// system directories), in that order, and the first regular file of that
// name that loads is opened by its absolute path. Entries that are not
// absolute are skipped: the loader would read an empty entry of
// LD_LIBRARY_PATH ("/x:" or ":/x") as the current directory and a relative one
// against it, so the current directory is never searched. The loader's cache
// is not consulted (it names only system libraries "lib*.so*" of other
// directories). Symbols are bound at once (a library with an unresolved symbol
// does not open) and stay local to the library. Every open counts with the
// platform: a library opened by two SharedLibrary objects stays loaded until
// both are closed.
//
// Owns its handle: closed in the destructor; neither copied nor assigned.
// Moving hands the library over. Thread safety: one object is used by one
// thread at a time; different objects may be used by different threads.
class SharedLibrary {
public:
    // Nothing loaded.
    SharedLibrary() = default;
    // open(name).
    explicit SharedLibrary(const char* name);
    // close().
    ~SharedLibrary();

    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Closes any library held, then loads the named one (see Names above).
    // True when it is loaded; false (nothing held, errorText() says why) for a
    // null or empty name, a bare name found nowhere, and whenever the loader
    // refuses.
    bool open(const char* name);
    // The address of the exported symbol, or null (errorText() says why) when
    // nothing is loaded or the library has no such symbol.
    void* symbol(const char* name) const;
    // Releases the library, if any; the object then holds nothing. Addresses
    // found through it must not be used afterwards.
    void close();

    bool isOpen() const { return m_handle != nullptr; }
    // The name given to the last open(), empty before.
    const String& getName() const { return m_name; }
    // Why the last open() or symbol() failed; empty after a success.
    const String& errorText() const { return m_error; }

private:
    bool load(const char* path);

    void* m_handle = nullptr;
    String m_name;
    mutable String m_error;
};
