// The simulation engine: advances the document's planets and test particles
// by one time step under an inverse-power force law, with merging or bouncing
// collisions, and keeps position histories bounded.
//
// Units are the system file's own; G is the constant of gravity in them.
// The force between planets a and b is |ma mb| G / r^DistanceExponent along
// the line between them, attracting for masses of one sign and repelling for
// opposite signs; each planet's acceleration is the force over its |mass|.
//
// Histories. A planet's PositionHistory keeps at least the newest
// KeptHistoryLength(TrailLength) entries; older ones are dropped in batches
// and counted in the planet's HistoryOffset, so stored entry j has the full
// index j + HistoryOffset (the index it would have in a history that was
// never trimmed). Code that numbers history entries (trail thinning, the
// reference frames) uses the full index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/planet_array.h"
#include "model/settings.h"
#include "model/vector3d.h"

// The number of newest history entries kept for a TrailLength: TrailLength + 1
// (the entries a trail can visit), at least 1 and at most MaxKeptHistory.
inline constexpr std::size_t MaxKeptHistory = 65536;
std::size_t KeptHistoryLength(std::int32_t trailLength);

// Arrays of the massive planets in structure-of-arrays form, for the pair loop.
struct SGravityBodies {
    std::vector<double> x, y, z;      // current positions
    std::vector<double> mass;         // signed mass
    std::vector<double> sign;         // +1 for mass >= 0, -1 otherwise
    std::vector<double> reach;        // radius term of the overlap test
    std::vector<double> ax, ay, az;   // accelerations being summed
    std::size_t count = 0;            // bodies; the arrays are padded with zeros

    static constexpr std::size_t LaneBlock = 8;  // arrays hold a multiple of this
    void Resize(std::size_t n);
};

class CSimulationEngine {
public:
    CSimulationEngine(SSimulationSettings& simulationSettings, SDrawingSettings& drawingSettings,
                      CPlanetArray& planets, CTestParticleSetArray& testParticleSets);
    CSimulationEngine(const CSimulationEngine&) = delete;
    CSimulationEngine& operator=(const CSimulationEngine&) = delete;

    int StepCount = 0;  // steps done since last set to 0

    // Collisions, accelerations from the positions before any move,
    // semi-implicit Euler move of every planet, test particles, StepCount + 1.
    // Does nothing at all when timeStep is near zero.
    void Step(double timeStep);

    // One acceleration per planet, index for index with the planets.
    void ComputeAccelerations(CVector3DArray& out);

    // The force exerted on a by b.
    CVector3D PairForce(const CPlanet& a, const CPlanet& b);
    // The acceleration that body causes at point.
    CVector3D FieldAt(const CVector3D& point, const CPlanet& body) const;
    // FieldAt summed over the planets in array order, from (0, 0, 0).
    CVector3D FieldOfPlanets(const CVector3D& point, const CPlanetArray& planets) const;
    // Moves one planet or particle (nothing for a locked one): v' = v + a dt,
    // p' = p + v' dt; record chooses SetPosition over writing Position.
    void Integrate(CPlanet& planet, const CVector3D& acceleration, double timeStep, bool record);

    // Collisions (engine/collisions.cpp).
    bool Overlap(const CPlanet& a, const CPlanet& b, bool count);
    void MergeCollidingPlanets();
    void BounceCollidingPlanets();
    static void MergePlanets(const CPlanet& first, const CPlanet& second, CPlanet& out);
    static void MergeAll(const CPlanetArray& planets, CPlanet& out);

    // Test particles and the start of a system (engine/test_particles.cpp).
    void ResetForNewSystem();
    // What a freshly loaded system needs before its first step: the largest
    // absolute mass, ResetForNewSystem, and StepCount and CollisionCount at 0.
    void TakeUpSystem();
    static CVector3D CircularOrbitVelocity(double G, const CPlanet& centre, const CPlanet& particle,
                                           const CVector3D& axis);

    // Drops the oldest history entries of every planet beyond what
    // KeptHistoryLength asks for (Step does this itself).
    void TrimHistories();

private:
    void MoveTestParticles(double timeStep);
    void GatherMassive();
    // Positions and overlap radii of all planets for the collision passes.
    void GatherCollisionBodies();
    void UpdateCollisionBody(std::size_t i);
    void RemoveCollisionBody(std::size_t i);
    void BouncePair(std::size_t i, std::size_t k);

    SSimulationSettings& m_simulation;
    SDrawingSettings& m_drawing;
    CPlanetArray& m_planets;
    CTestParticleSetArray& m_testParticleSets;

    // Scratch reused from step to step, so a step does not allocate.
    CVector3DArray m_accelerations;
    std::vector<std::size_t> m_massive;
    std::vector<std::size_t> m_massless;
    SGravityBodies m_bodies;
    SGravityBodies m_collisionBodies;
};
