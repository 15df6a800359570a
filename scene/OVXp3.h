#pragma once

// A point or vector of three doubles: positions, sizes, scales and Euler
// angles (degrees) throughout the scene library. A plain copyable value.

class OVXquaternion;

class OVXp3 {
public:
    constexpr OVXp3() : x(0), y(0), z(0) {}
    constexpr OVXp3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    // Copying copies x, y and z; the scratch array of data() is not copied.
    constexpr OVXp3(const OVXp3& p) : x(p.x), y(p.y), z(p.z) {}
    constexpr OVXp3& operator=(const OVXp3& p)
    {
        x = p.x;
        y = p.y;
        z = p.z;
        return *this;
    }

    OVXp3& set(double x_, double y_, double z_)
    {
        x = x_;
        y = y_;
        z = z_;
        return *this;
    }
    void clear() { x = y = z = 0; }

    double length() const;
    // Divides by the length; a point of length exactly 0.0 stays as it is.
    void normalize();
    double dot(const OVXp3& b) const { return x * b.x + y * b.y + z * b.z; }
    OVXp3 cross(const OVXp3& b) const
    {
        return OVXp3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }

    OVXp3 operator+(const OVXp3& b) const { return OVXp3(x + b.x, y + b.y, z + b.z); }
    OVXp3 operator-(const OVXp3& b) const { return OVXp3(x - b.x, y - b.y, z - b.z); }
    OVXp3& operator+=(const OVXp3& b) { return set(x + b.x, y + b.y, z + b.z); }
    OVXp3& operator-=(const OVXp3& b) { return set(x - b.x, y - b.y, z - b.z); }
    OVXp3 operator+(double d) const { return OVXp3(x + d, y + d, z + d); }
    OVXp3 operator-(double d) const { return OVXp3(x - d, y - d, z - d); }
    OVXp3& operator+=(double d) { return set(x + d, y + d, z + d); }
    OVXp3& operator-=(double d) { return set(x - d, y - d, z - d); }
    OVXp3 operator*(double d) const { return OVXp3(x * d, y * d, z * d); }
    OVXp3& operator*=(double d) { return set(x * d, y * d, z * d); }
    // Dividing by exactly 0.0 gives (0, 0, 0).
    OVXp3 operator/(double d) const;
    OVXp3 operator-() const { return OVXp3(-x, -y, -z); }

    // 1 when all three components are exactly equal, else 0.
    int operator==(const OVXp3& b) const { return x == b.x && y == b.y && z == b.z; }
    // 1 when every component differs by strictly less than eps.
    int nearlyEquals(const OVXp3& b, double eps) const;

    // c = 0, 1, 2 gives x, y, z; any other index fails an assertion.
    double& operator[](int c);
    double operator[](int c) const;

    // x, y, z copied into the point's scratch array, for GL calls taking three
    // doubles. The pointer is valid until the point is changed or destroyed.
    const double* data() const;

    // A copy turned by `degrees` about coordinate axis 0, 1 or 2 (see the source
    // for the sense); any other axis gives (0, 0, 0).
    OVXp3 rotateAxis(int axis, double degrees) const;
    // rotateAxis(2, az), then about 1 by ay, then about 0 by ax.
    OVXp3 rotate(double ax, double ay, double az) const;
    // The point multiplied by q's rotation matrix, read in GL order.
    OVXp3 rotate(const OVXquaternion& q) const;
    // Euler angles in degrees (elevation, heading, 0) of the vector this - other.
    OVXp3 directionAngles(const OVXp3& other) const;

    static const OVXp3 zero;  // (0, 0, 0)
    static const OVXp3 one;   // (1, 1, 1)

private:
    mutable double m_data[3] = {0, 0, 0};

public:
    double x, y, z;
};
