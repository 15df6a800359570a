#pragma once

#include <dlfcn.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "graph/DirectedGraph.h"
#include "graph/GraphObserver.h"
#include "plugins/LayoutSupport/VertexPositions.h"

inline bool operator==(const Point3& a, const Point3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline std::ostream& operator<<(std::ostream& os, const Point3& p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

namespace zxtest {

// The "position" of every vertex in list order; (nan, nan, nan) for a vertex
// without a readable one.
inline std::vector<Point3> positions(DirectedGraph& g)
{
    std::vector<Point3> result;
    for (DirectedGraphVertex* v : vertexList(&g)) {
        Point3 p{NAN, NAN, NAN};
        readPosition(v, p);
        result.push_back(p);
    }
    return result;
}

inline double distance(const Point3& a, const Point3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Counts the layout progress reports it receives and remembers the last.
class ProgressRecorder : public GraphObserver {
public:
    void notify(int event, void* data1, void* data2, void*, void*) override
    {
        if (event != layoutProgressEvent)
            return;
        events++;
        done = *static_cast<int*>(data1);
        total = *static_cast<int*>(data2);
    }
    int events = 0, done = 0, total = 0;
};

// How often the test plug-in at path ran lyConfigure while it stayed loaded
// (-1 when it is not loaded).
inline int configureCount(const char* path)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return -1;
    auto count = reinterpret_cast<int (*)()>(dlsym(handle, "testConfigureCount"));
    const int result = count ? count() : -1;
    dlclose(handle);
    return result;
}

}  // namespace zxtest
