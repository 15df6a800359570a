#include "foundation/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace {

// dlerror() is per thread and cleared by reading it.
String lastLoaderError(const char* fallback)
{
    const char* e = dlerror();
    return String(e ? e : fallback);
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
    // RTLD_NOW: a library that cannot resolve its symbols fails here, not in
    // the middle of a call; RTLD_LOCAL: its symbols cannot capture those of
    // libraries loaded later.
    m_handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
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
