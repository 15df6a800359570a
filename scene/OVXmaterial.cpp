/*
 * Loads a material's colours into the GL lighting state. apply() and unapply() bracket drawing
 * with the material, and each switches blending on or off only when alpha is below 1, so alpha
 * must not change between the two calls.
 */
#include "scene/OVXmaterial.h"

#include <GL/gl.h>

#include "scene/OVXobject.h"

OVXmaterial::OVXmaterial(const OVXcolor& c)
    : OVXattribute(OVX_MATERIAL),
      m_ambient(c),
      m_diffuse(c),
      m_specular(OVXcolor::white),
      m_emission(OVXcolor::black),
      m_shininess(50.0)
{
}

OVXmaterial::OVXmaterial(const OVXcolor& ambient, const OVXcolor& diffuse,
                         const OVXcolor& specular, const OVXcolor& emission, double shininess)
    : OVXattribute(OVX_MATERIAL),
      m_ambient(ambient),
      m_diffuse(diffuse),
      m_specular(specular),
      m_emission(emission),
      m_shininess(shininess)
{
}

void OVXmaterial::setAlpha(double a)
{
    // Written negated so that NaN, which fails both comparisons, is rejected too.
    if (!(a >= 0.0 && a <= 1.0))
        return;
    m_alpha = a;
    m_ambient.a = m_diffuse.a = m_specular.a = m_emission.a = a;
    // A material knows none of the shapes that draw it.
    OVXobject::changedSomewhere();
}

void OVXmaterial::apply()
{
    // Standard alpha blending, which the matching unapply() turns off again.
    if (m_alpha < 1.0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m_ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m_diffuse.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m_specular.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m_emission.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<float>(m_shininess));
}

void OVXmaterial::unapply()
{
    if (m_alpha < 1.0)
        glDisable(GL_BLEND);
}
