#pragma once

// What the benchmarks that run the example modules share: a console that
// drops every line, the examples' directory and scratch files.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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

// The process's scratch directory under /tmp, removed with everything in it
// when the process that made it ends normally (a forked child that leaves
// through _exit() removes nothing).
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        char tmpl[] = "/tmp/zxinterpbenchXXXXXX";
        if (mkdtemp(tmpl))
            m_path = tmpl;
    }
    ~ScratchDirectory()
    {
        if (!m_path.empty() && getpid() == m_owner) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    pid_t m_owner = getpid();
};

// A path in the process's own scratch directory.
inline std::string scratchFile(const std::string& name)
{
    static ScratchDirectory dir;
    return dir.path() + "/" + name;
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
