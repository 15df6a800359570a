#pragma once

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "foundation/MessageStream.h"

// What the interpreter benchmarks share: a console that says nothing, the
// example modules, and files of their own in a scratch directory.
namespace zxbench {

class Silent : public MessageStream {
public:
    void flush() override { buffer = String(); }
};

inline std::string examples()
{
    return std::string(ZX_SOURCE_DIR) + "/examples/modules";
}

inline std::string scratchFile(const std::string& name)
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/zxinterpbenchXXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    return dir + "/" + name;
}

inline void writeFile(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

}  // namespace zxbench
