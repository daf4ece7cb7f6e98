/*
 * Copies planets field by field and moves the current position between the trail history and the
 * single Position field.
 */
#include "model/planet.h"

CPlanet& CPlanet::operator=(const CPlanet& other)
{
    if (this == &other) return *this;
    Name = other.Name;
    Radius = other.Radius;
    Mass = other.Mass;
    Charge = other.Charge;
    PositionHistory = other.PositionHistory;
    // Set again after the array copy, so the new history grows by 5000 entries whatever the source
    // used.
    PositionHistory.SetGrowBy(HistoryGrowBy);
    Velocity = other.Velocity;
    Acceleration = other.Acceleration;
    Locked = other.Locked;
    DrawAsPoint = other.DrawAsPoint;
    SphereResolution = other.SphereResolution;
    DrawTrail = other.DrawTrail;
    HasRings = other.HasRings;
    Orientation = other.Orientation;
    Color = other.Color;
    LightSource = other.LightSource;
    Position = other.Position;
    HistoryOffset = other.HistoryOffset;
    return *this;
}

void CPlanet::SetPosition(const CVector3D& p)
{
    // Position counts only while the history is empty, which SetDrawTrail sees to when it switches
    // the trail off.
    if (DrawTrail)
        PositionHistory.Add(p);
    else
        Position = p;
}

void CPlanet::SetDrawTrail(bool flag)
{
    DrawTrail = flag;
    if (!PositionHistory.IsEmpty()) {
        // Must be read before RemoveAll discards it; with an empty history, Position is already
        // current.
        Position = PositionHistory.GetLast();
        PositionHistory.RemoveAll();
        HistoryOffset = 0;
    }
}
