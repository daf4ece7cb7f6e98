// The arrays of bodies: planets (with their largest absolute mass and
// collision count) and test particle sets.
#pragma once

#include "model/array.h"
#include "model/planet.h"

class CPlanetArray : public CArrayWithAssignment<CPlanet> {
public:
    double LargestAbsMass = 0.0;  // as last computed by UpdateLargestAbsMass
    int CollisionCount = 0;       // collisions counted on this array

    CPlanetArray() = default;
    CPlanetArray(const CPlanetArray& other) : CArrayWithAssignment<CPlanet>(other), LargestAbsMass(other.LargestAbsMass) {}
    // Deep-copies the planets and LargestAbsMass; CollisionCount stays our own.
    CPlanetArray& operator=(const CPlanetArray& other)
    {
        if (this != &other) {
            m_items = other.m_items;
            LargestAbsMass = other.LargestAbsMass;
        }
        return *this;
    }

    // Largest |Mass| among the planets, or 0 for an empty array.
    void UpdateLargestAbsMass();
};

// Massless test particles held as planets, with three coordinate ranges that
// are read and written back but interpreted by nothing.
class CTestParticleSet : public CPlanetArray {
public:
    CVector3D XRange;
    CVector3D YRange;
    CVector3D ZRange;

    const CVector3D& GetXRange() const { return XRange; }
    const CVector3D& GetYRange() const { return YRange; }
    const CVector3D& GetZRange() const { return ZRange; }
    void SetXRange(const CVector3D& r) { XRange = r; }
    void SetYRange(const CVector3D& r) { YRange = r; }
    void SetZRange(const CVector3D& r) { ZRange = r; }
};

using CTestParticleSetArray = CArrayWithAssignment<CTestParticleSet>;
