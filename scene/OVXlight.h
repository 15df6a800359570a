#pragma once

#include <GL/gl.h>

#include "scene/OVXcolor.h"
#include "scene/OVXobject.h"

// A node (type 2) that places one positional GL light at its origin. The
// creator picks the GL light name (GL_LIGHT0 + n); the library hands out none.
// Position and colours are sent each time the node is drawn, so what a frame
// draws before the light node is lit with the values of the previous frame.
//
// GL: the constructors enable GL_LIGHTING and the light in the GL context
// current at the call (nothing without one); the destructor leaves the light on.
class OVXlight : public OVXobject {
public:
    // Ambient and specular black.
    OVXlight(GLenum light, const OVXp3& position, const OVXcolor& diffuse);
    OVXlight(GLenum light, const OVXp3& position, const OVXcolor& ambient, const OVXcolor& diffuse,
             const OVXcolor& specular);

    // Ambient black, diffuse c, specular black.
    void setColor(const OVXcolor& c);
    OVXcolor& getAmbient() { return m_ambient; }
    OVXcolor& getDiffuse() { return m_diffuse; }
    OVXcolor& getSpecular() { return m_specular; }
    GLenum getLight() const { return m_light; }

    void draw(OVXmatrixStack& stack, OVXtransparentList* transparent) override;

private:
    void enable();

    OVXcolor m_ambient;
    OVXcolor m_diffuse;
    OVXcolor m_specular;
    GLenum m_light;
};
