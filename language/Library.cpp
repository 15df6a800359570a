/*
 * Loads plug-in shared libraries through SharedLibrary, finds their exports, and supplies the path
 * helpers used to locate them. A dorvaLibrary opens its file either from a name, which
 * platformName completes with ".so", or from a path that dorvaSearchFile finds along a
 * ";"-separated environment variable; getFunction then resolves exports by name. Every failure
 * becomes a dorvaException built here. dorvaPluginDirectory asks the dynamic loader which file
 * holds this code and derives the plug-in folder from it.
 */
#include "language/Library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/RegularFile.h"
#include "language/DorvaException.h"

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

int lastSeparator(const String& path)
{
    // Scans from the end, so "lib/x.so" gives 3 and a path with neither separator gives -1.
    for (int i = path.length() - 1; i >= 0; i--)
        if (isSeparator(path.charAt(i)))
            return i;
    return -1;
}

dorvaException loadFailure(const String& name)
{
    return dorvaException("dorvaLibrary", String("Could not load the library '") + name + "' !!!");
}

// A bare name without an extension is completed the way the platform names
// its libraries, as Windows adds ".dll".
String platformName(const String& name)
{
    // Any "/" or "." keeps the name as it is: "foo" becomes "foo.so", while "foo.so" and "lib/foo"
    // are unchanged.
    if (name.find('/', 0) >= 0 || name.find('.', 0) >= 0)
        return name;
    return name + ".so";
}

}  // namespace

dorvaLibrary::dorvaLibrary(const String& name)
{
    load(name);
}

dorvaLibrary::dorvaLibrary(const String& name, const String& envVar)
{
    String path = dorvaSearchFile(name, envVar);
    if (path.isEmpty())
        throw loadFailure(name);
    // A path found in the current directory has no "/"; the loader would
    // search its own directories for it instead of opening that file.
    if (path.find('/', 0) < 0)
        path = String("./") + path;
    if (!m_library.open(path.cstr()))
        throw loadFailure(name);
}

dorvaLibrary::~dorvaLibrary()
{
    unload();
}

void dorvaLibrary::load(const String& name)
{
    if (!m_library.open(platformName(name).cstr()))
        throw loadFailure(name);
}

void dorvaLibrary::unload()
{
    m_library.close();
}

dorvaFunction dorvaLibrary::getFunction(const String& name)
{
    if (!m_library.isOpen())
        throw dorvaException("dorvaLibrary", "No library loaded!!!");
    // An empty name is refused without asking the loader, so it ends in the same "Could find"
    // exception as a missing export.
    void* address = name.isEmpty() ? nullptr : m_library.symbol(name.cstr());
    if (!address)
        throw dorvaException("dorvaLibrary", String("Could find the function '") + name + "' !!!");
    return reinterpret_cast<dorvaFunction>(address);
}

// ---- search paths and path names ----------------------------------------------

String dorvaSearchFile(const String& fileName, const String& envVarName)
{
    const char* value = envVarName.isEmpty() ? nullptr : std::getenv(envVarName.cstr());
    if (!value || !*value)
        return dorvaFileExists(fileName) ? fileName : String();
    String list(value);
    int from = 0;
    while (from < list.length()) {
        int end = list.find(';', from);
        if (end < 0)
            end = list.length();
        if (end > from) {
            // substring takes an inclusive end: for "a;;b/" the pieces are "a" (0..0) and "b/"
            // (3..4), and the empty piece between the two ";" is skipped by the check above.
            String piece = list.substring(from, end - 1);
            String candidate = isSeparator(piece.charAt(piece.length() - 1)) ? piece + fileName
                                                                              : piece + "/" + fileName;
            if (dorvaFileExists(candidate))
                return candidate;
        }
        from = end + 1;
    }
    return String();
}

String dorvaBaseName(const String& path)
{
    int cut = lastSeparator(path);
    if (cut < 0)
        return path;
    // With "lib/x.so", cut is 3 and the result is characters 4..7, "x.so".
    return path.substring(cut + 1, path.length() - 1);
}

String dorvaDirName(const String& path)
{
    int cut = lastSeparator(path);
    // A cut at 0, as in "/x", also gives empty, so a file directly under "/" has no directory
    // here.
    if (cut <= 0)
        return String();
    return path.substring(0, cut - 1);
}

int dorvaFileExists(const String& path)
{
    if (path.isEmpty())
        return 0;
    // The descriptor only tests that the file opens; it is closed at once.
    const int fd = zx::openRegularFile(path.cstr(), nullptr);
    if (fd < 0)
        return 0;
    ::close(fd);
    return 1;
}

String dorvaPluginDirectory()
{
    Dl_info info;
    // Looks up this function's own address so the loader reports the file that holds this code.
    if (!dladdr(reinterpret_cast<void*>(&dorvaPluginDirectory), &info) || !info.dli_fname)
        return String();
    // Never relative: a relative answer would name the current directory.
    String dir = dorvaDirName(String(info.dli_fname));
    // An empty directory (no "/" in the loader's file name, or a file directly under "/") also
    // gives the empty string.
    return dir.isEmpty() || dir.charAt(0) != '/' ? String() : dir + "/plugins";
}
