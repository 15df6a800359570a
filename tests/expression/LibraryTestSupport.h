#pragma once

#include <dlfcn.h>

// Whether the library file name is loaded in this process now (without
// loading it).
namespace zxtest {

inline bool isLoaded(const char* fileName)
{
    void* h = dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

}  // namespace zxtest
