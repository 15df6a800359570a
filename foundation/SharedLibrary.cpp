#include "foundation/SharedLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// dlerror() is per thread and cleared by reading it.
String lastLoaderError(const char* fallback)
{
    const char* e = dlerror();
    return String(e ? e : fallback);
}

// The directories the platform's loader searches for a bare name that the
// core library hands to dlopen, in its order: LD_LIBRARY_PATH as the loader
// read it at start (not in secure mode), the core library's run path, the
// system directories. The loader reads an empty entry of LD_LIBRARY_PATH as
// the current directory and a relative one against it: only absolute
// directories are kept.
std::vector<std::string> loaderDirectories()
{
    std::vector<std::string> dirs;
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&loaderDirectories), &info) || !info.dli_fname)
        return dirs;
    void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!self)
        return dirs;
    Dl_serinfo size;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::unique_ptr<char[]> buffer(new char[size.dls_size]);
        auto* paths = reinterpret_cast<Dl_serinfo*>(buffer.get());
        paths->dls_size = size.dls_size;
        paths->dls_cnt = size.dls_cnt;
        if (dlinfo(self, RTLD_DI_SERINFO, paths) == 0)
            for (unsigned i = 0; i < paths->dls_cnt; i++) {
                const char* dir = paths->dls_serpath[i].dls_name;
                if (dir && dir[0] == '/')
                    dirs.emplace_back(dir);
            }
    }
    dlclose(self);
    return dirs;
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

SharedLibrary::SharedLibrary(const char* name)
{
    open(name);
}

SharedLibrary::~SharedLibrary()
{
    close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_name(std::move(other.m_name)),
      m_error(std::move(other.m_error))
{
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_name = std::move(other.m_name);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool SharedLibrary::open(const char* name)
{
    close();
    m_name = String(name);
    if (!name || !*name) {
        m_error = String("no library name");
        return false;
    }
    for (const char* p = name; *p; p++)
        if (*p == '/')
            return load(name);
    // A bare name is looked for here, so that only absolute directories count;
    // the loader then gets the path of the file found. A file that does not
    // load leaves the search going on, as with the loader.
    String firstError;
    for (const std::string& dir : loaderDirectories()) {
        std::string path = dir + (dir.back() == '/' ? "" : "/") + name;
        if (!isRegularFile(path))
            continue;
        if (load(path.c_str()))
            return true;
        if (firstError.isEmpty())
            firstError = m_error;
    }
    m_error = firstError.isEmpty()
        ? String(name) + ": not found in LD_LIBRARY_PATH, the run path or the system directories"
        : firstError;
    return false;
}

// RTLD_NOW: a library that cannot resolve its symbols fails here, not in the
// middle of a call; RTLD_LOCAL: its symbols cannot capture those of libraries
// loaded later.
bool SharedLibrary::load(const char* path)
{
    m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    m_error = m_handle ? String() : lastLoaderError("cannot load the library");
    return m_handle != nullptr;
}

void* SharedLibrary::symbol(const char* name) const
{
    if (!m_handle || !name) {
        m_error = String("no library loaded");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, name);
    m_error = address ? String() : lastLoaderError("symbol not found");
    return address;
}

void SharedLibrary::close()
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
}
