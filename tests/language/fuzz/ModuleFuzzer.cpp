// libFuzzer target: a module file through the module manager and the compiler.
// The module may use itself, name the rule r (a relabelling rule) and the
// DirectedGraph handler's conditions. Inputs with "call" are skipped: a call
// loads a shared library by name, which a fuzzer must not do with made-up names.

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/MessageStream.h"
#include "language/Library.h"
#include "language/ModuleManager.h"

namespace {

class Silent : public MessageStream {
public:
    void flush() override { buffer = String(); }
};

const char* const rule = "directed graphrule r\n{\n\tleft-hand side\n\t{\n\t\tvertex 1 { label a }\n\t}\n"
                         "\tinterface\n\t{\n\t\tvertex 1 <-> 2\n\t}\n\tright-hand side\n\t{\n\t\tvertex 2 { label b }\n\t}\n}\n";

struct Scratch {
    Scratch()
    {
        char tmpl[] = "/tmp/zxmodfuzzXXXXXX";
        dir = mkdtemp(tmpl);
        write("r.drl", rule, std::strlen(rule));
        setenv("dorvaModules", dir.c_str(), 1);
        setenv("dorvaGraphRules", dir.c_str(), 1);
        setenv("DirectedGraphEXTRULE", "drl", 1);
        unsetenv("dorvaGraphClasses");
        consoleStream = &silent;
        // The handler stays mapped for the whole session: each input's manager
        // unloads its copy, and the fuzzer keeps counting the coverage of every
        // library it has seen.
        dlopen((std::string(dorvaPluginDirectory().cstr()) + "/DirectedGraph.gc").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~Scratch()
    {
        unlink((dir + "/m.mod").c_str());
        unlink((dir + "/r.drl").c_str());
        rmdir(dir.c_str());
    }
    void write(const char* name, const void* data, std::size_t size)
    {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string dir;
    Silent silent;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scratch scratch;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("call") != std::string::npos)
        return 0;
    scratch.write("m.mod", data, size);
    dorvaModuleManager manager;
    manager.findModule("m");
    manager.findUnit("m.u", "");
    return 0;
}
