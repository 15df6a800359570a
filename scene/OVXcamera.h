#pragma once

#include <atomic>
#include <cstdint>

#include "scene/OVXobject.h"

// The camera of a scene: a node (type 9) whose local position and
// orientation place the eye, the viewport size, and the GL matrices of the
// last frame. The whole viewing transform goes into GL's projection matrix;
// the model-view matrix is left at the identity for the nodes, which load
// their own world matrices. A camera need not hang in the scene tree: only its
// local values count.
//
// GL: the operations that touch GL act on the context current at the call;
// the caller holds the render lock.
//
// Changes: a camera that hangs in no tree counts the changes of its view
// itself (changes()): its placement, its size, its projection's settings.
class OVXcamera : public OVXobject {
public:
    // A camera at (0, 0, 0) with that viewport size.
    OVXcamera(int width, int height);

    // Stores w and h; when h > 0 also glViewport(0, 0, w, h).
    virtual void resize(int w, int h);
    // Loads the frame's projection, leaves GL in model-view mode at the
    // identity. The base only reads GL's two matrices back into the camera.
    virtual void applyProjection();
    // Multiplies the projection onto GL's current matrix (the pick matrix) and
    // leaves GL in model-view mode at the identity; nothing is read back. The
    // base loads the identity into the current matrix.
    virtual void applyPickProjection();

    // The changes of the view counted so far (any thread).
    std::uint64_t changes() const { return m_changes.load(std::memory_order_relaxed); }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // The matrices read back by the last applyProjection() (GL order).
    const double* getModelview() const { return m_modelview; }
    const double* getProjection() const { return m_projection; }

    // The world point under the window point (x, y) at window depth 0 (the
    // near plane), with the stored matrices and the viewport (0, 0, width,
    // height). y is counted up from the bottom edge, as in GL (unlike picking).
    OVXp3 unProject(double x, double y) const;
    // The window coordinates (x, y up from the bottom, depth 0..1) of the
    // world point p, with the stored matrices and the viewport GL reports.
    OVXp3 project(const OVXp3& p) const;

protected:
    // GL's model-view and projection matrices into the camera.
    void readMatrices();
    void treeChanged() const override { m_changes.fetch_add(1, std::memory_order_relaxed); }

    int m_width;
    int m_height;
    double m_modelview[16];
    double m_projection[16];
    mutable std::atomic<std::uint64_t> m_changes{0};
};

// A perspective camera: gluPerspective(fovy, aspect, near, far), then the
// camera's turn and offset. The position is the offset of the world from the
// eye, not negated: a camera at (0, -2, -5) puts the world origin 5 units in
// front of the eye and 2 below its line of sight (before the turn). The turn
// applies the Euler angles of the orientation about x, then y, then z.
class OVXperspectiveCamera : public OVXcamera {
public:
    // aspect := width / height (as doubles; 1 for a height of 0), near 0.1,
    // far 1000, fovy 45.
    OVXperspectiveCamera(const OVXp3& position, const OVXquaternion& orientation, int width,
                         int height);

    // As the base; when h > 0 also aspect := w / h.
    void resize(int w, int h) override;
    void applyProjection() override;
    void applyPickProjection() override;

    void setNear(double n)
    {
        m_near = n;
        changed();
    }
    void setFar(double f)
    {
        m_far = f;
        changed();
    }
    void setFieldOfView(double degrees)
    {
        m_fovy = degrees;
        changed();
    }
    double getNear() const { return m_near; }
    double getFar() const { return m_far; }
    double getFieldOfView() const { return m_fovy; }
    double getAspect() const { return m_aspect; }

private:
    // gluPerspective and the view transform, multiplied onto GL's current matrix.
    void multiplyView() const;

    double m_aspect;
    double m_near = 0.1;
    double m_far = 1000.0;
    double m_fovy = 45.0;
};
