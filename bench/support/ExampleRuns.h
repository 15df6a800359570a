#pragma once

// What the benchmarks that run the example modules share: a console that
// drops every line, the examples' directory and scratch files.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/MessageStream.h"

namespace zxbench {

// A console stream that drops every line.
class Silent : public MessageStream {
public:
    void flush() override { buffer = String(); }
};

// examples/modules of the source tree (ZX_SOURCE_DIR).
inline std::string examples()
{
    return std::string(ZX_SOURCE_DIR) + "/examples/modules";
}

// A path in the process's own scratch directory under /tmp.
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

// A graph file of n isolated vertices labelled a; returns its path.
inline std::string isolatedGraph(int n)
{
    const std::string path = scratchFile("isolated" + std::to_string(n) + ".dg");
    std::string text = "directed graph Isolated\n{\n";
    for (int i = 1; i <= n; i++)
        text += "\tvertex " + std::to_string(i) + " { label a }\n";
    writeFile(path, text + "}\n");
    return path;
}

}  // namespace zxbench
