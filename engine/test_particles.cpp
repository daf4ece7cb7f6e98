// Test particles (massless bodies that feel the planets and nothing else) and
// the start of a system.
#include <cmath>

#include "engine/simulation_engine.h"

void CSimulationEngine::TakeUpSystem()
{
    m_planets.UpdateLargestAbsMass();
    ResetForNewSystem();
    StepCount = 0;
    m_planets.CollisionCount = 0;
}

void CSimulationEngine::ResetForNewSystem()
{
    ComputeAccelerations(m_accelerations);
    for (std::size_t i = 0; i < m_planets.GetSize(); ++i) m_planets[i].Acceleration = m_accelerations[i];

    // The central body of the particles: the first four planets merged, or
    // planet 0 alone when there are fewer than four.
    CPlanet centre;
    const std::size_t count = m_planets.GetSize();
    if (count >= 4) {
        CPlanetArray firstFour;
        for (std::size_t i = 0; i < 4; ++i) firstFour.Add(m_planets[i]);
        MergeAll(firstFour, centre);
    } else if (count >= 1) {
        centre = m_planets[0];
    }

    const CVector3D axis(0.0, 0.0, 1.0);
    for (CTestParticleSet& set : m_testParticleSets)
        for (CPlanet& particle : set) particle.Velocity = CircularOrbitVelocity(m_simulation.G, centre, particle, axis);
}

CVector3D CSimulationEngine::CircularOrbitVelocity(double G, const CPlanet& centre, const CPlanet& particle,
                                                   const CVector3D& axis)
{
    const CVector3D pc = centre.CurrentPosition();
    const CVector3D pp = particle.CurrentPosition();
    const double r = (pp - pc).Length();
    if (IsNearZero(r)) return CVector3D();
    // A negative central mass or G repels: no circular orbit exists, and the
    // particle starts at rest, as one whose orbital speed is negligible.
    const double speed = std::sqrt(std::fmax(centre.Mass * G / r, 0.0));
    if (!(speed >= 1e-13)) return CVector3D();
    CVector3D a = pc - pp;
    if (!a.Normalize()) return CVector3D();
    CVector3D b = a.Cross(axis);
    if (!b.Normalize()) return CVector3D();
    return CVector3D(speed * b.x + centre.Velocity.x, speed * b.y + centre.Velocity.y, speed * b.z);
}

void CSimulationEngine::MoveTestParticles(double timeStep)
{
    const bool canRemove = m_planets.GetSize() >= 2;
    for (CTestParticleSet& set : m_testParticleSets) {
        for (std::size_t k = set.GetSize(); k-- > 0;) {
            CPlanet& particle = set[k];
            if (canRemove && (Overlap(m_planets[0], particle, false) || Overlap(m_planets[1], particle, false))) {
                set.RemoveAt(k);
                continue;
            }
            const CVector3D a = FieldOfPlanets(particle.CurrentPosition(), m_planets);
            Integrate(particle, a, timeStep, false);
        }
    }
}
