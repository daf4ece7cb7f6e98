// The stability report of `zlm run --report`: what a run did to the
// quantities that the force law conserves, how close the bodies came to one
// another, the collisions, and the bodies that left the system.
//
// The conserved quantities are those of the engine's own law: each planet's
// acceleration is the pair force over its |mass|, and the pair force is
// |ma mb| G / r^n along the line between them, attracting for masses of one
// sign and repelling otherwise. With |m| as the inertial mass, momentum
// sum |m| v, angular momentum sum |m| r x v and energy
//   sum |m| v^2 / 2  +  sum over pairs of  -s G |ma mb| r^(1-n) / (n - 1)
// (s G |ma mb| ln r for n = 1; s = +1 for masses of one sign, else -1)
// are conserved by the exact motion for any exponent n. Massless planets
// and test particles carry none of them; a locked planet counts as standing
// still, whatever its Velocity says. Locked planets, collisions, and
// overlapping planets with CollisionType 2 (which stop pulling) break
// conservation on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "model/planet_array.h"
#include "model/settings.h"
#include "model/vector3d.h"

struct SConservedQuantities {
    CVector3D Momentum;         // sum |m| v
    CVector3D AngularMomentum;  // sum |m| r x v, about the origin
    double Kinetic = 0.0;
    double Potential = 0.0;
    double Energy = 0.0;        // Kinetic + Potential
    // False when there were too many massive planets to sum the potential
    // over every pair (MaxEnergyBodies): Potential and Energy are then NaN.
    bool EnergySummed = true;
    std::size_t MassivePlanets = 0;
    // Scales for relative drifts where the quantity itself is near zero
    // (a system at rest in its centre of mass): sum |m| |v|, sum |m| |r x v|,
    // Kinetic + |Potential|.
    double MomentumScale = 0.0;
    double AngularMomentumScale = 0.0;
    double EnergyScale = 0.0;
};

// The potential is summed over every pair of massive planets for up to this
// many of them (about 2e8 pairs, a few seconds at most).
inline constexpr std::size_t MaxEnergyBodies = 20000;

// The quantities of the planets now, under the given simulation settings.
SConservedQuantities MeasureConserved(const CPlanetArray& planets, const SSimulationSettings& simulation);

// |end - start| relative to the start's size, or to the scale when the
// start is near zero against it; 0 when both are 0.
double RelativeDrift(double start, double end, double scale);
double RelativeDrift(const CVector3D& start, const CVector3D& end, double scale);

class CRunReport {
public:
    // The per-pair table follows at most this many planets (1225 pairs):
    // watching every pair costs as much as the engine's own pair loop. A
    // merge renumbers the planets, so the table starts again after one.
    static constexpr std::size_t MaxPairBodies = 50;
    // Pairs printed in the text, closest first (the JSON has them all).
    static constexpr std::size_t MaxPrintedPairs = 20;
    // Collisions and escapes listed one by one; the counts are always whole.
    static constexpr std::size_t MaxListed = 100;
    // A body has left when it is this many starting sizes from the centre.
    static constexpr double EscapeFactor = 10.0;

    // Takes the state of a system just taken up.
    void Start(const CPlanetArray& planets, const SSimulationSettings& simulation, std::int32_t collisionCount);
    // Looks at the planets after one more step (1, 2, ...).
    void Observe(const CPlanetArray& planets, long long step, std::int32_t collisionCount);
    // Takes the final state.
    void Finish(const CPlanetArray& planets, const SSimulationSettings& simulation, long long steps);

    void PrintText(std::ostream& out) const;
    // A JSON object (the value of "report"), indented by two spaces per level
    // from the given depth.
    void PrintJson(std::ostream& out) const;

    struct SPair {
        std::size_t First = 0, Second = 0;  // planet indices
        double Closest = 0.0;               // smallest distance seen
        long long Step = 0;                 // the step after which it was seen (0: the start)
    };
    struct SCollision {
        long long Step = 0;
        std::int32_t Count = 0;  // collisions counted in that step
    };
    struct SEscape {
        std::size_t Index = 0;   // planet index at the time
        std::string Name;
        long long Step = 0;      // first step found outside
        double Distance = 0.0;   // from the centre, then
    };

    const SConservedQuantities& StartQuantities() const { return m_start; }
    const SConservedQuantities& EndQuantities() const { return m_end; }
    const std::vector<SPair>& Pairs() const { return m_pairs; }
    bool PairsFollowed() const { return m_pairsFollowed; }

private:
    void StartPairs(const CPlanetArray& planets, long long step);
    void WatchPairs(const CPlanetArray& planets, long long step);
    void WatchEscapes(const CPlanetArray& planets, long long step);
    std::string PairNote() const;
    std::string EnergyNote() const;

    SConservedQuantities m_start, m_end;
    long long m_steps = 0;
    std::size_t m_startPlanets = 0, m_endPlanets = 0;
    std::vector<std::string> m_names;        // of the planets the table follows
    std::size_t m_pairPlanets = 0;           // how many it follows
    bool m_pairsFollowed = false;            // a table exists
    long long m_pairsFrom = 0;               // the step it starts from (after the last merge)
    std::vector<SPair> m_pairs;
    std::int32_t m_collisionsAtStart = 0, m_lastCollisions = 0;
    std::int32_t m_collisionTotal = 0;
    std::vector<SCollision> m_collisions;
    double m_startSize = 0.0;                // largest distance from the centre at the start
    std::vector<bool> m_escaped;             // by index; reset when the planets change
    std::vector<SEscape> m_escapes;
    std::size_t m_escapeTotal = 0;
};
