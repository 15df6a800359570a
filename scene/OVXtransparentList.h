#pragma once

#include <cstdint>
#include <vector>

class OVXpolygon;

// The translucent polygons of one drawing or picking pass. Geometries queue a
// polygon whose material is not fully opaque, with the model-to-world matrix
// under which it would have been drawn, instead of drawing it; the scene draws
// the queue after the whole node tree. Each record also keeps the selection
// name of the node that queued it, so a pick of a translucent polygon names
// its own node. The list owns its records, not the polygons, which must
// outlive the pass.
class OVXtransparentList {
public:
    // The selection name that insert() records from now on; the node traversal
    // sets it before each node draws.
    void setName(std::uint32_t name) { m_name = name; }
    std::uint32_t getName() const { return m_name; }

    // Queues p with a copy of m (sixteen doubles, GL order).
    void insert(OVXpolygon* p, const double m[16]);
    // Drops every record.
    void clear();
    int count() const { return static_cast<int>(m_records.size()); }

    // Draws the queue farthest first, by the key below; for each record: its
    // selection name, glLoadMatrixd of its matrix (model-view), the polygon's
    // apply(), the corners filled, unapply(). Leaves GL's matrix mode at
    // GL_MODELVIEW.
    void draw();

    // The sort key of a matrix, largest drawn first: minus the world z of its
    // origin, so that for the usual camera looking down -z the farthest
    // polygons are drawn first.
    static double depthKey(const double m[16]) { return -m[14]; }

    struct Record {
        OVXpolygon* polygon;
        double matrix[16];
        std::uint32_t name;
    };
    // The records: in insertion order until draw() sorts them.
    const std::vector<Record>& records() const { return m_records; }

private:
    std::vector<Record> m_records;  // in insertion order
    std::uint32_t m_name = 0xFFFFFFFFu;
};
