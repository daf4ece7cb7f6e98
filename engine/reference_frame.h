// The rotating reference frame: one transformation recorded per engine step
// (for systems of three or more planets) that maps a scene point of that
// moment into a frame travelling with planet 0 and turning with the line from
// planet 0 to planet 1.
//
// Indices. The list is bounded: old transformations are dropped as a system
// runs, and FrameOffset is the index (counted from the last time the list was
// emptied) of the oldest one kept. Every index passed to Find, ApplyToPoint
// and friends is such a "recorded" index, so the k-th recorded transformation
// keeps index k however many have been dropped. A trail point of stored index
// j in a planet's PositionHistory has the full index j + HistoryOffset and is
// drawn with transformation (j + HistoryOffset); a transformation that was
// dropped, or never recorded, leaves the point as it is.
//
// Applying a transformation to the OpenGL matrix belongs to the renderer,
// which uses Find (and FindLatest) to get the transformation it applies:
// glRotated(Angle, Axis), then glTranslated(Translation).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/array.h"
#include "model/planet_array.h"
#include "model/vector3d.h"

struct STransformation {
    CVector3D Translation;  // added first: minus planet 0's scene position
    CVector3D Axis;         // axis of the rotation that follows
    double Angle = 0.0;     // degrees, right-handed about Axis
};

class CReferenceFrameHelper : public CArray<STransformation> {
public:
    using STransformation = ::STransformation;

    bool Enabled = false;                     // the apply operations act only when set
    CVector3D ReferenceAxis{0.0, 0.0, 1.0};   // the frame turns about it; unit length
    CVector3D ReferenceDirection{1.0, 0.0, 0.0};  // where planet 1 is held, seen from planet 0
    std::size_t FrameOffset = 0;              // recorded index of element 0

    // ReferenceAxis becomes v normalised, or (0, 0, 1) when v cannot be
    // normalised; returns whether normalising succeeded.
    bool SetReferenceAxis(const CVector3D& v);
    // ReferenceDirection becomes v, unnormalised.
    void SetReferenceDirection(const CVector3D& v) { ReferenceDirection = v; }

    // Appends the transformation for planet 0 at p0 and planet 1 at p1 (model
    // positions); scale turns them into scene positions.
    void RecordTransformation(const CVector3D& p0, const CVector3D& p1, double scale);

    // Empties the list and starts recorded indices at 0 again. Axis and
    // direction are kept.
    void Clear();

    // The per-step update behind the renderer's UpdateReferenceFrame(reset):
    // optionally empties the list; with three or more planets (after a reset
    // also taking the axis and direction from planets 0 and 1) records the
    // transformation of the current positions. Then drops the oldest
    // transformations so that at least `keep` of the newest remain (see
    // KeptHistoryLength in engine/simulation_engine.h); memory stays bounded.
    void UpdateFromPlanets(const CPlanetArray& planets, double scale, bool reset, std::size_t keep);

    // Number of transformations recorded since the list was last emptied
    // (dropped ones included): one past the newest recorded index.
    std::size_t GetRecordedCount() const { return FrameOffset + GetSize(); }

    // The transformation of recorded index k, or nullptr when Enabled is off
    // or k is not held (negative, dropped, or past the newest).
    const STransformation* Find(std::int64_t k) const;
    const STransformation* FindLatest() const;

    // point += Translation, then rotated about Axis by Angle; nothing happens
    // when Find(k) gives nothing.
    void ApplyToPoint(std::int64_t k, CVector3D& point) const;
    void ApplyLatestToPoint(CVector3D& point) const;

    static void ApplyTransformation(const STransformation& t, CVector3D& point);
};
