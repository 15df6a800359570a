#pragma once

#include "foundation/SharedLibrary.h"
#include "foundation/String.h"

// An export of a plug-in library, as an untyped function pointer; the caller
// converts it to the export's own signature with reinterpret_cast.
using dorvaFunction = void (*)();

// One loaded plug-in library (a shared object): graph-class handlers, the
// function libraries of call statements and the layout plug-ins. The object
// owns the library and frees it when destroyed; it is neither copied nor
// assigned. Callers load into an object that holds no library.
//
// Names: a name that holds a "/" is that file. Any other name is looked for
// in the directories the platform's loader would search (LD_LIBRARY_PATH's
// absolute entries, the core library's run path, the system directories; never
// the current directory) and opened by its path (see SharedLibrary); when such
// a bare name has no extension (as `call lib.fn` names "lib"), ".so" is
// appended.
//
// Failures throw dorvaException with where "dorvaLibrary"; nothing is printed.
// Thread safety: one object is used by one thread at a time.
class dorvaLibrary {
public:
    // Holds no library.
    dorvaLibrary() = default;
    // load(name).
    explicit dorvaLibrary(const String& name);
    // Loads the file found by dorvaSearchFile(name, envVar). Throws "Could not
    // load the library '" + name + "' !!!" (naming name, not the path) when the
    // search finds nothing or the file does not load.
    dorvaLibrary(const String& name, const String& envVar);
    // unload().
    ~dorvaLibrary();
    dorvaLibrary(const dorvaLibrary&) = delete;
    dorvaLibrary& operator=(const dorvaLibrary&) = delete;

    // Loads the named library (see Names above). Throws "Could not load the
    // library '" + name + "' !!!" when it does not load.
    void load(const String& name);
    // Frees the library when one is held; afterwards none is held.
    void unload();
    // The export's address, never null. Throws "No library loaded!!!" without
    // a library and "Could find the function '" + name + "' !!!" when the
    // export is missing.
    dorvaFunction getFunction(const String& name);

    bool isLoaded() const { return m_library.isOpen(); }

private:
    SharedLibrary m_library;
};

// ---- search paths and path names ----------------------------------------------

// The path of the first existing file named fileName along the search path held
// by the environment variable envVarName (read now; unset counts as empty), or
// the empty string:
//  - empty value: fileName itself when it exists (so relative to the current
//    directory), else nothing;
//  - otherwise the value is cut at each ";" (a ";" at its end adds no piece;
//    empty pieces are skipped; blanks are kept) and each piece is tried in
//    order: the piece followed by fileName when it ends in "/" or "\", else the
//    piece, "/" and fileName.
String dorvaSearchFile(const String& fileName, const String& envVarName);
// The part after the last "/" or "\"; the whole path without either; empty
// when the path ends in one.
String dorvaBaseName(const String& path);
// The part before the last "/" or "\" (without it); empty without either.
String dorvaDirName(const String& path);
// 1 when path names a regular file that can be opened for reading (a FIFO or
// a device is not opened: see zx::openRegularFile).
int dorvaFileExists(const String& path);
// The program's own plug-in directory: "plugins" in the directory of the core
// library (where the build puts DirectedGraph.gc).
String dorvaPluginDirectory();
