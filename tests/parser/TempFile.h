#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A file with the given bytes in a fresh temporary directory; both are removed
// when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& content)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zxparserXXXXXX";
        m_dir = pattern;
        if (!mkdtemp(m_dir.data()))
            std::abort();
        m_path = m_dir + "/input.txt";
        FILE* f = std::fopen(m_path.c_str(), "wb");
        if (!f)
            std::abort();
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    ~TempFile()
    {
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* path() const { return m_path.c_str(); }
    const char* directory() const { return m_dir.c_str(); }
    // A path in the same directory that names no file.
    std::string missing() const { return m_dir + "/no-such-file.txt"; }

private:
    std::string m_dir;
    std::string m_path;
};
