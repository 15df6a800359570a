#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zxtest {

// Runs a shell command; its output lines (standard output and error), and
// its status as pclose gives it in *status.
inline std::vector<std::string> runShell(const std::string& command, int* status = nullptr)
{
    const std::string cmd = command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<std::string> lines;
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) {
        std::string s(buf);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        lines.push_back(s);
    }
    const int rc = p ? pclose(p) : -1;
    if (status)
        *status = rc;
    return lines;
}

}  // namespace zxtest
