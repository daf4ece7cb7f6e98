// Three-component double vector and the numeric conventions shared by the
// whole system: the near-zero tolerance and degree/radian conversion.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// A quantity q is near zero when -NEAR_ZERO < q < NEAR_ZERO (both exclusive).
inline constexpr double NEAR_ZERO = 1e-13;

// Pi rounded to single precision; every degree/radian conversion uses it.
inline constexpr double PI_SINGLE = 3.1415927410125732;

inline bool IsNearZero(double q) { return q > -NEAR_ZERO && q < NEAR_ZERO; }

inline double DegreesToRadians(double degrees) { return degrees / 180.0 * PI_SINGLE; }
inline double RadiansToDegrees(double radians) { return radians / PI_SINGLE * 180.0; }

// a when t <= 0, b when t >= 1, otherwise a + t (b - a).
inline double ClampedLerp(double a, double b, double t)
{
    if (t <= 0.0) return a;
    if (t >= 1.0) return b;
    return a + t * (b - a);
}

// True exactly when the value is a quiet NaN (the top mantissa bit is set).
inline bool IsQuietNaN(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    const std::uint64_t quietBit = std::uint64_t{1} << 51;
    return exponent == 0x7FF && (bits & quietBit) != 0;
}

struct CVector3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr CVector3D() = default;
    constexpr CVector3D(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr double Dot(const CVector3D& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr CVector3D Cross(const CVector3D& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }

    // Divides by the length; leaves the vector unchanged and returns false when
    // the length is near zero.
    bool Normalize();

    // Angle to another vector in radians (0..pi); 0 when either length is near zero.
    double AngleTo(const CVector3D& other) const;

    // Right-handed rotation about the axis through the origin, in degrees.
    // The axis is normalised first; a near-zero axis is used as it is.
    void RotateAbout(const CVector3D& axis, double degrees);

    // Keeps only the part perpendicular to the direction, by turning this vector
    // in the plane it spans with the direction (so the PI_SINGLE rounding shows).
    void RemoveComponentAlong(const CVector3D& direction);

    // Turns this vector by 180 degrees about the direction: 2 (v.d) d - v.
    void MirrorAbout(const CVector3D& direction);

    constexpr CVector3D& operator+=(const CVector3D& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr CVector3D& operator-=(const CVector3D& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr CVector3D& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    constexpr CVector3D operator-() const { return {-x, -y, -z}; }
    constexpr bool operator==(const CVector3D& o) const = default;
};

constexpr CVector3D operator+(CVector3D a, const CVector3D& b) { return a += b; }
constexpr CVector3D operator-(CVector3D a, const CVector3D& b) { return a -= b; }
constexpr CVector3D operator*(CVector3D a, double s) { return a *= s; }
constexpr CVector3D operator*(double s, CVector3D a) { return a *= s; }
