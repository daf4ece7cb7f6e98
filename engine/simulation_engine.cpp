/*
 * Advances the planets by one time step and computes the forces and fields between them. A step
 * handles collisions, gathers the planets with mass into padded arrays for the pair loop, scatters
 * the resulting accelerations back by planet index, and only then moves anything. Massless planets
 * are handled apart, one field sum each. The index lists and arrays filled by GatherMassive are
 * shared scratch state, valid only until planets are added, removed or moved.
 */
#include "engine/simulation_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/gravity_kernel.h"
#include "model/portable_math.h"

std::size_t KeptHistoryLength(std::int32_t trailLength)
{
    if (trailLength < 0) return 1;
    // Widening before adding 1 keeps the largest int32 from overflowing; a trail of 100 keeps 101
    // entries, up to the cap.
    return std::min<std::size_t>(static_cast<std::size_t>(trailLength) + 1, MaxKeptHistory);
}

void SGravityBodies::Resize(std::size_t n)
{
    // Rounds up to whole blocks of eight: 13 bodies take 16 slots, and 0 take none.
    const std::size_t padded = (n + LaneBlock - 1) / LaneBlock * LaneBlock;
    for (std::vector<double>* v : {&x, &y, &z, &mass, &sign, &reach, &ax, &ay, &az}) {
        v->resize(padded);
        // The pair loop reads the padding too and multiplies its zero weight by the distances
        // found there, so a stale infinity or NaN would spoil a whole row's sums. Entries below n
        // keep old values until the caller overwrites them.
        std::fill(v->begin() + static_cast<std::ptrdiff_t>(n), v->end(), 0.0);
    }
    count = n;
}

CSimulationEngine::CSimulationEngine(SSimulationSettings& simulationSettings, SDrawingSettings& drawingSettings,
                                     CPlanetArray& planets, CTestParticleSetArray& testParticleSets)
    : m_simulation(simulationSettings),
      m_drawing(drawingSettings),
      m_planets(planets),
      m_testParticleSets(testParticleSets)
{
}

void CSimulationEngine::Step(double timeStep)
{
    if (IsNearZero(timeStep)) return;

    if (m_simulation.CollisionType == 0)
        MergeCollidingPlanets();
    else if (m_simulation.CollisionType == 1)
        BounceCollidingPlanets();

    // All accelerations are computed before any planet moves, so every pair is seen at the same
    // moment. The count is read after the collision passes, to match the size of m_accelerations.
    ComputeAccelerations(m_accelerations);
    const std::size_t count = m_planets.GetSize();
    CPlanet* planets = m_planets.GetData();
    const CVector3D* accelerations = m_accelerations.GetData();
    for (std::size_t i = 0; i < count; ++i) Integrate(planets[i], accelerations[i], timeStep, true);

    MoveTestParticles(timeStep);
    TrimHistories();
    // At the largest int the count stays (about a year of steps at speed 100).
    if (StepCount < std::numeric_limits<int>::max()) ++StepCount;
}

// Splits planets by mass and packs the massive ones: slot k of the arrays belongs to planet
// m_massive[k].
void CSimulationEngine::GatherMassive()
{
    const std::size_t count = m_planets.GetSize();
    m_massive.clear();
    m_massless.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (m_planets[i].Mass == 0.0)
            m_massless.push_back(i);
        else
            m_massive.push_back(i);
    }

    SGravityBodies& b = m_bodies;
    b.Resize(m_massive.size());
    const bool trueRadii = m_simulation.CollisionsUseTrueRadii;
    const bool needReach = m_simulation.CollisionType == 2;  // only the overlap test reads it
    const CPlanet* planets = m_planets.GetData();
    for (std::size_t k = 0; k < m_massive.size(); ++k) {
        const CPlanet& planet = planets[m_massive[k]];
        const CVector3D p = planet.CurrentPosition();
        b.x[k] = p.x;
        b.y[k] = p.y;
        b.z[k] = p.z;
        b.mass[k] = planet.Mass;
        // The pair loop weights each term by the other body's signed mass and finally by this
        // sign, so like signs attract and opposite signs repel. For masses -2 and 3 the factors
        // are -1 * 3 and 1 * -2, both pointing away.
        b.sign[k] = planet.Mass >= 0.0 ? 1.0 : -1.0;
        if (needReach) b.reach[k] = trueRadii ? planet.Radius : m_drawing.ScaledRadius(planet.Radius);
    }
}

void CSimulationEngine::ComputeAccelerations(CVector3DArray& out)
{
    GatherMassive();
    const std::size_t count = m_planets.GetSize();
    out.SetSize(count);
    for (CVector3D& a : out) a = CVector3D();

    SPairParameters parameters;
    parameters.G = m_simulation.G;
    parameters.Exponent = m_simulation.DistanceExponent;
    parameters.SkipOverlapping = m_simulation.CollisionType == 2;
    parameters.Scale = m_drawing.EffectiveScale;
    // The overlap test compares against distance times EffectiveScale. True radii need that same
    // factor, while drawn radii are already in scene units. With true radii 2 and 3, scale 10 and
    // distance 4, 50 > 40 means overlap.
    parameters.ReachScale = m_simulation.CollisionsUseTrueRadii ? m_drawing.EffectiveScale : 1.0;
    AccumulatePairAccelerations(m_bodies, parameters);

    CVector3D* result = out.GetData();
    for (std::size_t k = 0; k < m_massive.size(); ++k)
        result[m_massive[k]] = CVector3D(m_bodies.ax[k], m_bodies.ay[k], m_bodies.az[k]);

    // Massless planets feel the massive ones and nothing feels them.
    const bool skipOverlapping = m_simulation.CollisionType == 2;
    // Massless planets are never sources, so two of them do not interact, and the cost is massless
    // times massive rather than all pairs.
    for (std::size_t m : m_massless) {
        const CPlanet& planet = m_planets.GetData()[m];
        const CVector3D point = planet.CurrentPosition();
        CVector3D sum;
        for (std::size_t j : m_massive) {
            const CPlanet& body = m_planets.GetData()[j];
            if (skipOverlapping && Overlap(planet, body, false)) continue;
            sum += FieldAt(point, body);
        }
        result[m] = sum;
    }
}

// r^e. With the usual exponent 2 this is r r, as in the pair loop (exact);
// any other exponent takes the one pow of every platform.
static double DistancePower(double r, double e) { return e == 2.0 ? r * r : PortablePow(r, e); }

// Force on a from b, along the line towards b when the masses have the same sign. Masses 2 and -3
// at distance 2 with G 1 and exponent 2 give 6 / 4 = 1.5, pointing away from b.
CVector3D CSimulationEngine::PairForce(const CPlanet& a, const CPlanet& b)
{
    if (m_simulation.CollisionType == 2 && Overlap(a, b, false)) return CVector3D();
    const CVector3D d = b.CurrentPosition() - a.CurrentPosition();
    CVector3D u = d;
    // Coincident bodies have no direction; leaving here also avoids dividing by a zero distance.
    if (!u.Normalize()) return CVector3D();
    const double r = d.Length();
    const double k = std::fabs(a.Mass * b.Mass) * m_simulation.G / DistancePower(r, m_simulation.DistanceExponent);
    const double sa = a.Mass >= 0.0 ? 1.0 : -1.0;
    const double sb = b.Mass >= 0.0 ? 1.0 : -1.0;
    return u * (k * (sa * sb));
}

// Acceleration of a massless probe at point. The body's mass keeps its sign, so a negative mass
// pushes away. Overlap is not tested here; callers that need it must do so first.
CVector3D CSimulationEngine::FieldAt(const CVector3D& point, const CPlanet& body) const
{
    const CVector3D d = body.CurrentPosition() - point;
    CVector3D u = d;
    if (!u.Normalize()) return CVector3D();
    const double r = d.Length();
    return u * (m_simulation.G * body.Mass / DistancePower(r, m_simulation.DistanceExponent));
}

CVector3D CSimulationEngine::FieldOfPlanets(const CVector3D& point, const CPlanetArray& planets) const
{
    CVector3D sum;
    for (const CPlanet& body : planets) sum += FieldAt(point, body);
    return sum;
}

// Semi-implicit Euler: the velocity is updated first and the new one moves the planet. From rest
// with acceleration 2 and step 0.5, velocity becomes 1 and the position shifts by 0.5. A locked
// planet keeps its old velocity and acceleration as well.
void CSimulationEngine::Integrate(CPlanet& planet, const CVector3D& acceleration, double timeStep, bool record)
{
    if (planet.Locked) return;
    const CVector3D p = planet.CurrentPosition();
    const CVector3D v = planet.Velocity + acceleration * timeStep;
    const CVector3D moved = p + v * timeStep;
    if (record)
        planet.SetPosition(moved);
    else
        planet.Position = moved;
    planet.Velocity = v;
    planet.Acceleration = acceleration;
}

void CSimulationEngine::TrimHistories()
{
    const std::size_t keep = KeptHistoryLength(m_drawing.TrailLength);
    // Drop in batches of at least a quarter of what is kept, so shifting the
    // kept entries costs a few entries per step, while the memory a history
    // writes to stays small (it matters with many planets: the step then
    // touches one history entry per planet).
    const std::size_t limit = keep + std::max<std::size_t>(keep / 4, 64);
    for (CPlanet& planet : m_planets) {
        CVector3DArray& history = planet.PositionHistory;
        const std::size_t size = history.GetSize();
        // For keep 101 the limit is 101 + 64 = 165; on reaching it, the oldest 64 entries go at
        // once.
        if (size < limit) continue;
        const std::size_t drop = size - keep;
        history.RemoveAt(0, drop);
        // Stored index plus HistoryOffset must stay constant for each point, since it selects the
        // reference-frame transformation: after dropping 64, old entry 64 becomes entry 0 with the
        // offset 64 higher.
        planet.HistoryOffset += drop;
    }
}
