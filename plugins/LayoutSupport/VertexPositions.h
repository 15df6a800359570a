#pragma once

#include <vector>

class DirectedGraph;
class DirectedGraphVertex;
class GraphObserver;

// What the layout plug-ins share: reading and writing a vertex's "position"
// (a vector attribute of three doubles x, y, z, as the 3D views show it) and
// telling the caller's observer how far a layout has come.

struct Point3 {
    double x, y, z;
};

// Whether all three components are finite numbers.
bool isFinite(const Point3& p);

// The graph's vertices in the order of its vertex list. The walk moves the
// list's cursor.
std::vector<DirectedGraphVertex*> vertexList(DirectedGraph* graph);

// True, with the position in p, when the vertex has a vector "position" whose
// first three components are finite numbers; false (p unchanged) otherwise.
bool readPosition(DirectedGraphVertex* vertex, Point3& p);

// Sets the vertex's "position" to p: a vector attribute takes the three
// components (and the size 3); an attribute of another kind is replaced by a
// vector attribute; a vertex without one gains it.
void writePosition(DirectedGraphVertex* vertex, const Point3& p);

// The event a layout plug-in sends to its observer after it has written
// positions: data1 points to the number of steps done (int), data2 to the
// number of steps at most (int), data3 to an int that is 0 and that the
// observer sets to 1 to ask the layout to stop (the user cancelled it);
// data4 is null.
constexpr int layoutProgressEvent = 5000;

// Sends layoutProgressEvent to observer (nothing when it is null). True when
// the observer asked the layout to stop: the plug-in then returns at once,
// leaving the positions as they are.
bool reportProgress(GraphObserver* observer, int done, int total);
