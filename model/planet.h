// A planet: a body with name, radius, mass, position, velocity and looks.
//
// Position rule: the current position is the newest PositionHistory entry
// while the history is not empty, and Position otherwise (then stale).
#pragma once

#include <string>

#include "model/array.h"
#include "model/material.h"
#include "model/vector3d.h"

using CVector3DArray = CArray<CVector3D>;

class CPlanet {
public:
    static constexpr std::size_t HistoryGrowBy = 5000;  // entries added per growth

    std::string Name = "planet";       // every new planet bears the same name
    double Radius = 0.0;               // true radius
    double Mass = 0.0;                 // no range enforced
    double Charge = 0.0;               // read and written back only
    CVector3DArray PositionHistory{HistoryGrowBy};  // newest entry is current
    CVector3D Velocity;                // (0, 0, 0)
    CVector3D Acceleration;            // applied in the latest engine step
    bool Locked = false;               // never moved by the engine
    bool DrawAsPoint = false;          // drawn as a point, not a sphere
    double SphereResolution = 50.0;    // tessellation, 0..100
    bool DrawTrail = true;             // records a position history
    bool HasRings = false;
    CVector3D Orientation{1.0, 1.0, 6.0};  // ring axis, unnormalised
    SMaterial Color = GreenMaterial;
    bool LightSource = false;
    CVector3D Position;                // current position while the history is empty

    // Index, in steps since the system was taken up, of PositionHistory[0].
    // The engine drops old entries to bound memory; indices computed from the
    // full history are the stored index plus this offset.
    std::size_t HistoryOffset = 0;

    CPlanet() = default;
    CPlanet(const CPlanet& other) { *this = other; }
    CPlanet& operator=(const CPlanet& other);
    CPlanet(CPlanet&&) = default;
    CPlanet& operator=(CPlanet&&) = default;

    CVector3D CurrentPosition() const
    {
        return PositionHistory.IsEmpty() ? Position : PositionHistory.GetLast();
    }

    // Appends to the history while DrawTrail is on; otherwise overwrites Position.
    void SetPosition(const CVector3D& p);

    // Sets DrawTrail, then moves the newest history entry into Position and
    // empties the history (for either flag), so the current position stays.
    void SetDrawTrail(bool flag);
};
