#pragma once

// A rule for a benchmark, read from its .drl text through a temporary file
// (the rule reads files only). Aborts when the text does not load: a
// benchmark without its rule measures nothing.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "graph/DirectedGraphRule.h"

inline std::unique_ptr<DirectedGraphRule> loadRule(const char* text)
{
    char path[] = "/tmp/zxrulebenchXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    const bool written = write(fd, text, std::char_traits<char>::length(text)) >= 0;
    close(fd);
    if (!written)
        std::abort();
    auto rule = std::make_unique<DirectedGraphRule>();
    const bool loaded = rule->load(path);
    std::remove(path);
    if (!loaded)
        std::abort();
    return rule;
}
