/*
 * Turns planet positions into a list of translate-then-rotate records and applies them to points.
 * UpdateFromPlanets sets the axis and direction on a reset, appends one record, then trims; Find
 * converts a recorded index to a list position through FrameOffset, which must therefore grow with
 * each trim.
 */
#include "engine/reference_frame.h"

#include <algorithm>

bool CReferenceFrameHelper::SetReferenceAxis(const CVector3D& v)
{
    CVector3D axis = v;
    if (axis.Normalize()) {
        ReferenceAxis = axis;
        return true;
    }
    ReferenceAxis = CVector3D(0.0, 0.0, 1.0);
    return false;
}

void CReferenceFrameHelper::RecordTransformation(const CVector3D& p0, const CVector3D& p1, double scale)
{
    STransformation t;
    t.Translation = CVector3D(-p0.x * scale, -p0.y * scale, -p0.z * scale);

    // Both directions projected into the plane perpendicular to the axis.
    CVector3D ref = ReferenceDirection;
    ref.RemoveComponentAlong(ReferenceAxis);
    CVector3D cur = p1 - p0;
    cur.RemoveComponentAlong(ReferenceAxis);

    double theta = cur.AngleTo(ref) / PI_SINGLE * 180.0;
    if (IsQuietNaN(theta)) theta = 0.0;

    // Turn cur onto ref: the sign follows the side of cur x ref.
    CVector3D w = cur.Cross(ref);
    w.Normalize();
    // Both projections lie in the plane across the axis, so a unit w points along the axis (sum
    // length 2) or against it (sum length 0); 1.0 separates the two.
    if ((ReferenceAxis + w).Length() < 1.0) theta = -theta;

    t.Axis = ReferenceAxis;
    t.Angle = theta;
    Add(t);
}

void CReferenceFrameHelper::Clear()
{
    RemoveAll();
    FrameOffset = 0;
}

void CReferenceFrameHelper::UpdateFromPlanets(const CPlanetArray& planets, double scale, bool reset,
                                              std::size_t keep)
{
    // Precedes the size check, so a reset with fewer than three planets still empties the list.
    if (reset) Clear();
    if (planets.GetSize() < 3) return;
    const CVector3D p0 = planets[0].CurrentPosition();
    const CVector3D p1 = planets[1].CurrentPosition();
    if (reset) {
        const CVector3D d = p1 - p0;
        // Must precede recording, which projects onto this axis. With d = (1, 0, 0) and velocity
        // (0, 1, 0) it is (0, 0, -1).
        SetReferenceAxis(planets[1].Velocity.Cross(d));
        SetReferenceDirection(d);
    }
    RecordTransformation(p0, p1, scale);

    // Drop the oldest in batches, so the shift costs a few entries per step.
    keep = std::max<std::size_t>(keep, 1);
    // With keep = 1 the limit is 1025; reaching it drops 1024 entries, and recorded index 1024
    // becomes element 0.
    const std::size_t limit = keep + std::max<std::size_t>(keep / 4, 1024);
    if (GetSize() >= limit) {
        const std::size_t drop = GetSize() - keep;
        RemoveAt(0, drop);
        FrameOffset += drop;
    }
}

const STransformation* CReferenceFrameHelper::Find(std::int64_t k) const
{
    if (!Enabled || k < 0) return nullptr;
    const auto index = static_cast<std::uint64_t>(k);
    if (index < FrameOffset) return nullptr;
    // Cannot wrap, as smaller indices have already returned.
    const std::uint64_t local = index - FrameOffset;
    if (local >= GetSize()) return nullptr;
    return &m_items[static_cast<std::size_t>(local)];
}

const STransformation* CReferenceFrameHelper::FindLatest() const
{
    if (!Enabled || IsEmpty()) return nullptr;
    return &m_items.back();
}

void CReferenceFrameHelper::ApplyTransformation(const STransformation& t, CVector3D& point)
{
    // Moves planet 0 to the origin first, so the rotation leaves it there.
    point += t.Translation;
    point.RotateAbout(t.Axis, t.Angle);
}

void CReferenceFrameHelper::ApplyToPoint(std::int64_t k, CVector3D& point) const
{
    if (const STransformation* t = Find(k)) ApplyTransformation(*t, point);
}

void CReferenceFrameHelper::ApplyLatestToPoint(CVector3D& point) const
{
    if (const STransformation* t = FindLatest()) ApplyTransformation(*t, point);
}
