#pragma once

#include "foundation/String.h"

// One loaded shared library (a shared object opened with dlopen), and the
// lookup of the symbols it exports.
//
// open() hands the name to the platform's loader as it stands: a name without
// "/" is searched the platform's way (LD_LIBRARY_PATH, the run path of the
// library that asks, the loader's cache and the system directories, never the
// current directory unless one of those lists names it); a name with "/" is
// that file. Symbols are bound at once (a library with an unresolved symbol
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

    // Closes any library held, then loads the named one. True when it is
    // loaded; false (nothing held, errorText() says why) for a null or empty
    // name and whenever the loader refuses.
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
    void* m_handle = nullptr;
    String m_name;
    mutable String m_error;
};
