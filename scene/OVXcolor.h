#pragma once

// An RGBA colour of four doubles, each meant to lie in 0..1. A plain copyable
// value.
class OVXcolor {
public:
    constexpr OVXcolor() : r(0), g(0), b(0), a(1.0) {}
    constexpr OVXcolor(double r_, double g_, double b_, double a_ = 1.0)
        : r(r_), g(g_), b(b_), a(a_)
    {
    }
    // Copying copies the four doubles; the scratch array of data() is not copied.
    constexpr OVXcolor(const OVXcolor& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    constexpr OVXcolor& operator=(const OVXcolor& c)
    {
        r = c.r;
        g = c.g;
        b = c.b;
        a = c.a;
        return *this;
    }

    // r, g, b, a as floats in the colour's scratch array, for GL calls taking
    // four floats (material, light and fog colours). Valid until the colour is
    // changed or destroyed.
    const float* data() const;

    // 1 when all four components are exactly equal, else 0.
    int operator==(const OVXcolor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }

    static const OVXcolor black;
    static const OVXcolor white;
    static const OVXcolor red;
    static const OVXcolor green;
    static const OVXcolor blue;
    static const OVXcolor yellow;
    static const OVXcolor magenta;
    static const OVXcolor cyan;

private:
    mutable float m_data[4] = {0, 0, 0, 0};

public:
    double r, g, b, a;
};
