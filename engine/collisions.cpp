// Collisions: the overlap test, merging and bouncing, and the collision count.
#include <cmath>

#include "engine/gravity_kernel.h"
#include "engine/simulation_engine.h"
#include "model/portable_math.h"

namespace {

// 4 pi / 3 rounded to single precision, and the exponent of the cube root.
constexpr double SphereVolumeFactor = 4.188790321350098;
constexpr double OneThird = 0.3333333333333333;

bool IsFinite(const CVector3D& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

bool CSimulationEngine::Overlap(const CPlanet& a, const CPlanet& b, bool count)
{
    const double scale = m_drawing.EffectiveScale;
    const double distance = (b.CurrentPosition() - a.CurrentPosition()).Length() * scale;
    const double reach = m_simulation.CollisionsUseTrueRadii
                             ? scale * (b.Radius + a.Radius)
                             : m_drawing.ScaledRadius(b.Radius) + m_drawing.ScaledRadius(a.Radius);
    const bool touch = reach > distance;  // false for NaN
    if (touch && count) ++m_planets.CollisionCount;
    return touch;
}

void CSimulationEngine::GatherCollisionBodies()
{
    const std::size_t count = m_planets.GetSize();
    m_collisionBodies.Resize(count);
    for (std::size_t i = 0; i < count; ++i) UpdateCollisionBody(i);
}

void CSimulationEngine::UpdateCollisionBody(std::size_t i)
{
    const CPlanet& planet = m_planets[i];
    const CVector3D p = planet.CurrentPosition();
    m_collisionBodies.x[i] = p.x;
    m_collisionBodies.y[i] = p.y;
    m_collisionBodies.z[i] = p.z;
    m_collisionBodies.reach[i] =
        m_simulation.CollisionsUseTrueRadii ? planet.Radius : m_drawing.ScaledRadius(planet.Radius);
}

void CSimulationEngine::RemoveCollisionBody(std::size_t i)
{
    SGravityBodies& b = m_collisionBodies;
    for (std::vector<double>* v : {&b.x, &b.y, &b.z, &b.reach}) v->erase(v->begin() + static_cast<std::ptrdiff_t>(i));
    --b.count;
}

// Every pair (i, j > i) is tested in order; a vector prefilter skips the
// pairs that cannot touch, the exact test decides the rest.
void CSimulationEngine::MergeCollidingPlanets()
{
    GatherCollisionBodies();
    const double scale = m_drawing.EffectiveScale;
    const double reachScale = m_simulation.CollisionsUseTrueRadii ? scale : 1.0;
    for (std::size_t i = 0; i < m_planets.GetSize(); ++i) {
        std::size_t j = i + 1;
        while (true) {
            j = FindOverlapCandidate(m_collisionBodies, i, j, m_planets.GetSize(), reachScale, scale);
            if (j >= m_planets.GetSize()) break;
            if (!Overlap(m_planets[i], m_planets[j], true)) {
                ++j;
                continue;
            }
            CPlanet merged;
            MergePlanets(m_planets[i], m_planets[j], merged);
            m_planets.RemoveAt(j);
            m_planets[i] = std::move(merged);
            RemoveCollisionBody(j);
            UpdateCollisionBody(i);
            // j stays: the planet that moved into place j is tested next.
        }
    }
}

void CSimulationEngine::MergePlanets(const CPlanet& first, const CPlanet& second, CPlanet& out)
{
    // Everything is read before out (which may be first) is written.
    const double r1 = first.Radius, r2 = second.Radius;
    const double m1 = first.Mass, m2 = second.Mass;
    const CVector3D p1 = first.CurrentPosition(), p2 = second.CurrentPosition();
    const CVector3D u1 = first.Velocity, u2 = second.Velocity;
    const bool locked = first.Locked || second.Locked;
    const bool lightSource = first.LightSource || second.LightSource;

    // The merged body keeps the total volume.
    const double volume = SphereVolumeFactor * (r1 * r1 * r1) + SphereVolumeFactor * (r2 * r2 * r2);
    const double radius = PortablePow(volume * 0.75 / PI_SINGLE, OneThird);

    // Position and velocity weighted by absolute mass.
    const double a = std::fabs(m1), b = std::fabs(m2), total = a + b;
    CVector3D position, velocity;
    float weight;
    if (IsNearZero(total)) {
        position = (p1 + p2) * 0.5;
        velocity = (u1 + u2) * 0.5;
        weight = 0.5f;
    } else {
        const CVector3D p = p1 * a + p2 * b;
        const CVector3D u = u1 * a + u2 * b;
        position = CVector3D(p.x / total, p.y / total, p.z / total);
        velocity = CVector3D(u.x / total, u.y / total, u.z / total);
        weight = static_cast<float>(b / total);
    }
    SMaterial material = first.Color;
    material.Blend(second.Color, weight);

    out.Name = "Collided Planet";
    out.Radius = radius;
    out.Mass = m1 + m2;
    out.SetPosition(position);
    out.Velocity = velocity;
    out.Color = material;
    if (locked) out.Locked = true;
    if (lightSource) out.LightSource = true;
}

void CSimulationEngine::MergeAll(const CPlanetArray& planets, CPlanet& out)
{
    const std::size_t count = planets.GetSize();
    if (count == 0) return;
    if (count == 1) {
        out = planets[0];
        return;
    }
    MergePlanets(planets[0], planets[1], out);
    for (std::size_t k = 2; k < count; ++k) MergePlanets(out, planets[k], out);
}

// Every pair (i, k < i) in order; pairs that cannot touch are skipped by
// the vector prefilter, as they would do nothing.
void CSimulationEngine::BounceCollidingPlanets()
{
    GatherCollisionBodies();
    const double scale = m_drawing.EffectiveScale;
    const double reachScale = m_simulation.CollisionsUseTrueRadii ? scale : 1.0;
    const std::size_t count = m_planets.GetSize();
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0;; ++k) {
            k = FindOverlapCandidate(m_collisionBodies, i, k, i, reachScale, scale);
            if (k >= i) break;
            BouncePair(i, k);
        }
    }
}

void CSimulationEngine::BouncePair(std::size_t i, std::size_t k)
{
    CPlanet& pi = m_planets[i];
    CPlanet& pk = m_planets[k];
    // The planet of smaller momentum measure is s; on a tie, planet k.
    const bool iSmaller = pi.Velocity.Length() * pi.Mass < pk.Velocity.Length() * pk.Mass;
    CPlanet& s = iSmaller ? pi : pk;
    CPlanet& r = iSmaller ? pk : pi;
    if (!Overlap(s, r, true)) return;
    if (IsNearZero(s.Mass) || IsNearZero(r.Mass)) return;  // counted, not bounced

    // Contact time: the earlier root of |d + sigma dv|^2 = (Rr + Rs)^2,
    // always with the true radii.
    const double contact = (r.Radius + s.Radius) * (r.Radius + s.Radius);
    const CVector3D ps = s.CurrentPosition(), pr = r.CurrentPosition();
    const CVector3D us = s.Velocity, ur = r.Velocity;
    const CVector3D d = pr - ps;
    const CVector3D dv = ur - us;
    const double dv2 = dv.Dot(dv);
    const CVector3D cross = d.Cross(dv);
    const double discriminant = contact * dv2 - cross.Dot(cross);
    // No relative motion, or the true spheres never touch along it
    // (possible when the test used the drawn radii): leave the pair.
    if (!(dv2 > 0.0) || !(discriminant >= 0.0)) return;
    const double sigma = (-d.Dot(dv) - std::sqrt(discriminant)) / dv2;

    const CVector3D cs = ps + us * sigma;
    const CVector3D cr = pr + ur * sigma;
    const CVector3D normal = cr - cs;

    // Reflect s's velocity at the plane perpendicular to the normal.
    CVector3D direction = us;
    direction.MirrorAbout(normal);
    direction = -direction;
    direction.Normalize();  // left as it is when near zero

    const double ms = s.Mass, mr = r.Mass;
    const double speed = (2.0 * mr * ur.Length() + (ms - mr) * us.Length()) / (ms + mr);
    const CVector3D newUs = direction * speed;
    const CVector3D momentum = (us - newUs) * ms + ur * mr;
    const CVector3D newUr(momentum.x / mr, momentum.y / mr, momentum.z / mr);
    const CVector3D newPs = cs - newUs * sigma;
    const CVector3D newPr = cr - newUr * sigma;
    // Masses of opposite sign and equal size, or values out of range:
    // leave the pair rather than give it infinite or NaN motion.
    if (!std::isfinite(sigma) || !IsFinite(newUs) || !IsFinite(newUr) || !IsFinite(newPs) ||
        !IsFinite(newPr))
        return;

    s.SetPosition(newPs);
    r.SetPosition(newPr);
    s.Velocity = newUs;
    r.Velocity = newUr;
    UpdateCollisionBody(i);
    UpdateCollisionBody(k);
}
