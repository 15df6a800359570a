#include "tests/app/OVXProbe.h"

#include <dlfcn.h>

#include <cstdio>

#include <wx/toplevel.h>

#include "scene/OVXlibrary.h"

namespace {

std::vector<std::string>& calls()
{
    static std::vector<std::string> c;
    return c;
}

void record(const char* name)
{
    std::string call = std::string(name) + " with " + std::to_string(wxTopLevelWindows.size()) + " windows";
    calls().push_back(call);
    std::fprintf(stderr, "[ovx probe] %s\n", call.c_str());
}

// The library's own function of that (mangled) name. The library is opened
// by its path: the test program needs no symbol of it, so the linker did not
// make it a dependency.
void callLibrary(const char* symbol)
{
    static void* library = dlopen(ZX_SCENE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto f = library ? reinterpret_cast<void (*)()>(dlsym(library, symbol)) : nullptr;
    if (f)
        f();
    else
        std::fprintf(stderr, "[ovx probe] %s not found in the scene library\n", symbol);
}

}  // namespace

const std::vector<std::string>& ovxCalls()
{
    return calls();
}

void OVXinit()
{
    record("OVXinit");
    callLibrary("_Z7OVXinitv");
}

void OVXexit()
{
    record("OVXexit");
    callLibrary("_Z7OVXexitv");
}
