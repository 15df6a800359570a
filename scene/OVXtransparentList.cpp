#include "scene/OVXtransparentList.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>

#include "scene/OVXpolygon.h"

void OVXtransparentList::insert(OVXpolygon* p, const double m[16])
{
    Record r;
    r.polygon = p;
    std::copy(m, m + 16, r.matrix);
    r.name = m_name;
    try {
        m_records.push_back(r);
    } catch (const std::bad_alloc&) {
        // Without memory the polygon is left out of this frame.
    }
}

void OVXtransparentList::clear()
{
    m_records.clear();
    m_name = 0xFFFFFFFFu;
}

void OVXtransparentList::draw()
{
    // Newest first among equal keys, as if every record had been prepended.
    std::reverse(m_records.begin(), m_records.end());
    std::stable_sort(m_records.begin(), m_records.end(), [](const Record& a, const Record& b) {
        return depthKey(a.matrix) > depthKey(b.matrix);
    });
    glMatrixMode(GL_MODELVIEW);
    for (const Record& r : m_records) {
        glLoadName(r.name);
        glLoadMatrixd(r.matrix);
        r.polygon->apply();
        glBegin(r.polygon->solidPrimitive());
        r.polygon->emit();
        glEnd();
        r.polygon->unapply();
    }
}
