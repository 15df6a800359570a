#pragma once

#include "scene/OVXattribute.h"
#include "scene/OVXcolor.h"

// GL lighting material colours. Only the alpha member decides translucency: a
// material whose alpha is not exactly 1.0 switches blending on in apply(), and
// geometries queue its polygons for the transparent pass. A material made from
// a colour with alpha below 1 stays opaque until setAlpha() is called.
class OVXmaterial : public OVXattribute {
public:
    // ambient := diffuse := c, specular white, emission (0, 0, 0, 1),
    // shininess 50, alpha 1.
    explicit OVXmaterial(const OVXcolor& c);
    OVXmaterial(const OVXcolor& ambient, const OVXcolor& diffuse, const OVXcolor& specular,
                const OVXcolor& emission, double shininess);

    // By reference: callers change colours in place.
    OVXcolor& getAmbient() { return m_ambient; }
    OVXcolor& getDiffuse() { return m_diffuse; }
    OVXcolor& getSpecular() { return m_specular; }
    OVXcolor& getEmission() { return m_emission; }
    double& getShininess() { return m_shininess; }

    // Ignored unless 0 <= a <= 1; otherwise alpha := a, and the alpha of all
    // four colours := a.
    void setAlpha(double a);
    double getAlpha() const { return m_alpha; }

    void apply() override;
    void unapply() override;

private:
    OVXcolor m_ambient;
    OVXcolor m_diffuse;
    OVXcolor m_specular;
    OVXcolor m_emission;
    double m_shininess;
    double m_alpha = 1.0;
};
