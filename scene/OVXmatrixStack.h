#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

#include "scene/OVXp3.h"
#include "scene/OVXquaternion.h"

// The transform type of the scene library: one 4x4 double matrix m in GL
// order (row r, column c at index 4c + r; the translation in m[12..14]) and a
// stack of saved copies. All composition is post-multiplication, as with
// glMultMatrixd: of a sequence of translate/rotate/scale calls, the last one
// acts first on the points drawn under it.
//
// Copy construction and assignment copy m only; a copy has nothing saved.
// A stack belongs to one render pass or one node (render lock, see OVXobject).
class OVXmatrixStack {
public:
    OVXmatrixStack() { setIdentity(); }
    explicit OVXmatrixStack(const double m[16]);
    explicit OVXmatrixStack(const OVXp3& t);
    explicit OVXmatrixStack(const OVXquaternion& q);
    OVXmatrixStack(const OVXp3& t, const OVXquaternion& q);
    OVXmatrixStack(const OVXmatrixStack& o) : m(o.m) {}
    OVXmatrixStack& operator=(const OVXmatrixStack& o)
    {
        m = o.m;
        return *this;
    }
    // The same as operator=.
    void assign(const OVXmatrixStack& o) { m = o.m; }
    // m := the sixteen doubles at values; nothing saved changes.
    void setMatrix(const double values[16])
    {
        for (int k = 0; k < 16; k++)
            m[k] = values[k];
    }

    void setIdentity();
    // Drops everything saved, then setIdentity().
    void reset();
    // Saves a copy of m; m is unchanged. When memory runs out nothing is saved.
    void push();
    // m := the newest saved matrix, which is dropped; with nothing saved, nothing happens.
    void pop();
    // Number of saved matrices.
    int depth() const { return static_cast<int>(m_saved.size()); }

    void translate(const OVXp3& t);      // m := m * T
    void rotate(const OVXquaternion& q); // m := m * R(q)
    void scale(const OVXp3& s);          // m := m * diag(s, 1)
    void multiply(const OVXmatrixStack& o);  // m := m * o.m

    void get(double out[16]) const;
    // The sixteen doubles of m, valid while the stack is unchanged.
    const double* matrix() const { return m.data(); }
    // m[4i + j], that is column i, row j.
    double element(int i, int j) const { return m[4 * i + j]; }
    double& element(int i, int j) { return m[4 * i + j]; }

    // p transformed by m, divided by the homogeneous w (w = 0 gives (0, 0, 0)).
    OVXp3 transformPoint(const OVXp3& p) const;

    // glMatrixMode(mode), then glLoadMatrixd(m) or glMultMatrixd(m).
    void loadGL(GLenum mode) const;
    void multGL(GLenum mode) const;

private:
    void multiplyBy(const double b[16]);

    // Saved copies, the newest at the back. A vector keeps its capacity
    // between passes, so a render pass allocates nothing once warmed up.
    std::vector<std::array<double, 16>> m_saved;
    std::array<double, 16> m;
};
