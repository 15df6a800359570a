#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

// Graph files of the graph-window benchmarks: `vertices` vertices with
// positions on a square grid in the ground plane, written to a new file in
// /tmp whose name is returned (the caller removes it). A grid has edges to
// each vertex's right and lower neighbour; labelled vertices are called "v"
// and their number; plain ones have neither.
namespace gridgraphs {

enum class Kind { grid, labelled, plain };

inline std::string write(int vertices, Kind kind)
{
    char name[] = "/tmp/zx-grid-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    int side = 1;
    while (side * side < vertices)
        side++;
    std::string text = "directed graph Grid {\n";
    char line[160];
    for (int i = 0; i < vertices; i++) {
        if (kind == Kind::labelled)
            std::snprintf(line, sizeof line, "vertex %d { label v%d vector position = (%d 1 %d) }\n", i + 1, i + 1,
                          i % side - side / 2, i / side - side / 2);
        else
            std::snprintf(line, sizeof line, "vertex %d { vector position = (%d 1 %d) }\n", i + 1,
                          i % side - side / 2, i / side - side / 2);
        text += line;
    }
    for (int i = 0; kind == Kind::grid && i < vertices; i++) {
        if (i % side + 1 < side && i + 1 < vertices) {
            std::snprintf(line, sizeof line, "edge %d -> %d\n", i + 1, i + 2);
            text += line;
        }
        if (i + side < vertices) {
            std::snprintf(line, sizeof line, "edge %d -> %d\n", i + 1, i + side + 1);
            text += line;
        }
    }
    text += "}\n";
    FILE* f = std::fopen(name, "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        std::abort();
    return name;
}

}  // namespace gridgraphs
