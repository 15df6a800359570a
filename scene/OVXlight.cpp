/*
 * Places one positional GL light at its node's origin, enabling it when made and sending position
 * and colours to GL at each draw.
 */
#include "scene/OVXlight.h"

#include "scene/OVXglCurrent.h"

OVXlight::OVXlight(GLenum light, const OVXp3& position, const OVXcolor& diffuse)
    : OVXlight(light, position, OVXcolor::black, diffuse, OVXcolor::black)
{
}

OVXlight::OVXlight(GLenum light, const OVXp3& position, const OVXcolor& ambient,
                   const OVXcolor& diffuse, const OVXcolor& specular)
    : OVXobject(OVX_LIGHT), m_ambient(ambient), m_diffuse(diffuse), m_specular(specular), m_light(light)
{
    setPosition(position);
    // GL state is set only in the context current at construction, if any.
    enable();
}

void OVXlight::enable()
{
    if (!OVXglContextIsCurrent())
        return;
    glEnable(GL_LIGHTING);
    glEnable(m_light);
}

void OVXlight::setColor(const OVXcolor& c)
{
    m_ambient = OVXcolor::black;
    m_diffuse = c;
    m_specular = OVXcolor::black;
    changed();
}

void OVXlight::draw(OVXmatrixStack& stack, OVXtransparentList* transparent)
{
    (void)transparent;
    // At the frame's origin, so the modelview loaded just before places the light where the node
    // stands.
    static const GLfloat origin[4] = {0, 0, 0, 1};  // w = 1: positional
    stack.loadGL(GL_MODELVIEW);
    glLightfv(m_light, GL_POSITION, origin);
    glLightfv(m_light, GL_AMBIENT, m_ambient.data());
    glLightfv(m_light, GL_DIFFUSE, m_diffuse.data());
    glLightfv(m_light, GL_SPECULAR, m_specular.data());
    // A cutoff of 180 lights every direction, so the light is no spot.
    glLightf(m_light, GL_SPOT_CUTOFF, 180.0f);
}
