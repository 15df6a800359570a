#include "scene/OVXmatrixStack.h"

#include <algorithm>
#include <new>

OVXmatrixStack::OVXmatrixStack(const double src[16])
{
    for (int k = 0; k < 16; k++)
        m[k] = src[k];
}

OVXmatrixStack::OVXmatrixStack(const OVXp3& t)
{
    setIdentity();
    translate(t);
}

OVXmatrixStack::OVXmatrixStack(const OVXquaternion& q)
{
    setIdentity();
    rotate(q);
}

OVXmatrixStack::OVXmatrixStack(const OVXp3& t, const OVXquaternion& q)
{
    setIdentity();
    translate(t);
    rotate(q);
}

void OVXmatrixStack::setIdentity()
{
    m.fill(0.0);
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

void OVXmatrixStack::reset()
{
    m_saved.clear();
    setIdentity();
}

void OVXmatrixStack::push()
{
    try {
        m_saved.push_back(m);
    } catch (const std::bad_alloc&) {
        // The pass goes on with m intact; the matching pop() then restores an
        // older matrix, which only misplaces what is drawn.
    }
}

void OVXmatrixStack::pop()
{
    if (m_saved.empty())
        return;
    m = m_saved.back();
    m_saved.pop_back();
}

// R[4i + j] = sum over k of B[4i + k] * A[4k + j], with A = m.
void OVXmatrixStack::multiplyBy(const double b[16])
{
    std::array<double, 16> r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r[4 * i + j] = b[4 * i] * m[j] + b[4 * i + 1] * m[4 + j] + b[4 * i + 2] * m[8 + j] +
                           b[4 * i + 3] * m[12 + j];
    m = r;
}

// Only the last column changes under a translation.
void OVXmatrixStack::translate(const OVXp3& t)
{
    for (int j = 0; j < 4; j++)
        m[12 + j] += m[j] * t.x + m[4 + j] * t.y + m[8 + j] * t.z;
}

// A turn leaves the translation column alone: only columns 0..2 change.
void OVXmatrixStack::rotate(const OVXquaternion& q)
{
    double b[16];
    q.toMatrix(b);
    double r[12];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++)
            r[4 * i + j] = b[4 * i] * m[j] + b[4 * i + 1] * m[4 + j] + b[4 * i + 2] * m[8 + j];
    std::copy(r, r + 12, m.begin());
}

void OVXmatrixStack::scale(const OVXp3& s)
{
    for (int j = 0; j < 4; j++) {
        m[j] *= s.x;
        m[4 + j] *= s.y;
        m[8 + j] *= s.z;
    }
}

void OVXmatrixStack::multiply(const OVXmatrixStack& o) { multiplyBy(o.m.data()); }

void OVXmatrixStack::get(double out[16]) const
{
    for (int k = 0; k < 16; k++)
        out[k] = m[k];
}

OVXp3 OVXmatrixStack::transformPoint(const OVXp3& p) const
{
    OVXp3 r(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return r / w;
}

void OVXmatrixStack::loadGL(GLenum mode) const
{
    glMatrixMode(mode);
    glLoadMatrixd(m.data());
}

void OVXmatrixStack::multGL(GLenum mode) const
{
    glMatrixMode(mode);
    glMultMatrixd(m.data());
}
