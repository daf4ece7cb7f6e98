/*
 * Measures, turns, flattens and mirrors vectors in place. RemoveComponentAlong and MirrorAbout
 * take an angle from AngleTo and hand the turn to RotateAbout, which works in degrees. Near-zero
 * lengths are caught before any division.
 */
#include "model/vector3d.h"

#include <algorithm>

#include "model/portable_math.h"

bool CVector3D::Normalize()
{
    const double length = Length();
    if (IsNearZero(length)) return false;
    x /= length;
    y /= length;
    z /= length;
    return true;
}

double CVector3D::AngleTo(const CVector3D& other) const
{
    const double lengths = Length() * other.Length();
    if (IsNearZero(lengths)) return 0.0;
    // Rounding can carry the quotient just past 1, where the arc cosine has no value.
    const double cosine = std::clamp(Dot(other) / lengths, -1.0, 1.0);
    return PortableAcos(cosine);
}

void CVector3D::RotateAbout(const CVector3D& axis, double degrees)
{
    CVector3D k = axis;
    k.Normalize();  // a near-zero axis stays as it is
    const double theta = DegreesToRadians(degrees);
    const double c = PortableCos(theta);
    const double s = PortableSin(theta);
    const CVector3D v = *this;
    *this = v * c + k.Cross(v) * s + k * (k.Dot(v) * (1.0 - c));
}

void CVector3D::RemoveComponentAlong(const CVector3D& direction)
{
    const double phi = RadiansToDegrees(AngleTo(direction));
    if (phi == 90.0) return;
    const CVector3D axis = Cross(direction);
    if (IsNearZero(axis.Length())) {
        *this = CVector3D();
        return;
    }
    // At 30 degrees from the direction the turn is -60, away from it to 90; scaling by cos(-60) =
    // 0.5 then leaves sin(30) of the length.
    const double turn = phi - 90.0;
    RotateAbout(axis, turn);
    *this *= PortableCos(DegreesToRadians(turn));
}

void CVector3D::MirrorAbout(const CVector3D& direction)
{
    CVector3D unit = direction;
    unit.Normalize();  // left as it is when near zero
    CVector3D axis = unit.Cross(*this);
    if (IsNearZero(axis.Length())) return;
    axis.Normalize();
    RotateAbout(axis, -2.0 * RadiansToDegrees(AngleTo(unit)));
}
