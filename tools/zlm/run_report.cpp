// The stability report of `zlm run --report`.
#include "tools/zlm/run_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/zlm/json_text.h"

namespace {

// Below this the exponent counts as 1 (the logarithmic potential).
constexpr double ExponentOneTolerance = 1e-12;
// A quantity is "near zero" against its scale below this fraction of it.
constexpr double ZeroAgainstScale = 1e-9;

// The potential energy of an attracting pair at distance r with G |ma mb|
// = 1; the force it gives, -dU/dr, is 1 / r^exponent towards the other.
double UnitPotential(double r, double exponent)
{
    // The first two branches are special cases of the potential. Exponent 2 needs no pow; exponent
    // 1 would divide by zero in the general formula, whose place the logarithm takes. For exponent
    // 3 and r = 2 the last line gives -(2^-2) / 2 = -0.125, and its slope there is 1/8 = 1 / 2^3.
    if (exponent == 2.0) return -1.0 / r;
    if (std::fabs(exponent - 1.0) < ExponentOneTolerance) return std::log(r);
    return -std::pow(r, 1.0 - exponent) / (exponent - 1.0);
}

// The |m|-weighted centre of the massive planets, or the plain mean of all
// planets when no planet has mass.
CVector3D Centre(const CPlanetArray& planets)
{
    CVector3D weighted, plain;
    double total = 0.0;
    for (const CPlanet& p : planets) {
        const CVector3D position = p.CurrentPosition();
        const double m = std::fabs(p.Mass);
        weighted += position * m;
        total += m;
        plain += position;
    }
    // A total that overflowed or is not a number also falls back to the plain mean, as dividing by
    // it would give no usable centre. With masses 1 and -3 at x = 0 and x = 4 the weights are 1
    // and 3, and the centre is at x = 3.
    if (total > 0.0 && std::isfinite(total)) return weighted * (1.0 / total);
    if (planets.IsEmpty()) return CVector3D();
    return plain * (1.0 / static_cast<double>(planets.GetSize()));
}

// The format must take exactly one double; longer text would be cut at the buffer's size.
std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Triple(const CVector3D& v)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "(%.9g, %.9g, %.9g)", v.x, v.y, v.z);
    return buffer;
}

void QuantitiesJson(std::ostream& out, const SConservedQuantities& q)
{
    out << "{\"momentum\": " << JsonVector(q.Momentum) << ", \"angular_momentum\": " << JsonVector(q.AngularMomentum)
        << ", \"kinetic\": " << JsonNumber(q.Kinetic) << ", \"potential\": " << JsonNumber(q.Potential)
        << ", \"energy\": " << JsonNumber(q.Energy) << "}";
}

}  // namespace

// Goes over the planets once for the sums that need one body at a time, then over all pairs for
// the potential, whose cost grows with the square of the count. Start and Finish both call it, so
// the two ends are measured by the same rules.
SConservedQuantities MeasureConserved(const CPlanetArray& planets, const SSimulationSettings& simulation)
{
    SConservedQuantities q;
    const CPlanet* all = planets.GetData();
    const std::size_t count = planets.GetSize();
    std::vector<std::size_t> massive;
    for (std::size_t i = 0; i < count; ++i) {
        const CPlanet& p = all[i];
        // Massless planets add nothing to any sum, and leaving them out keeps them from counting
        // towards the limit on pairs.
        if (p.Mass == 0.0) continue;
        massive.push_back(i);
        // The absolute value keeps kinetic energy from going negative for a planet of negative
        // mass.
        const double m = std::fabs(p.Mass);
        const CVector3D r = p.CurrentPosition();
        // A locked planet stands still whatever its Velocity says.
        const CVector3D velocity = p.Locked ? CVector3D() : p.Velocity;
        const CVector3D momentum = velocity * m;
        const CVector3D angular = r.Cross(momentum);
        q.Momentum += momentum;
        q.AngularMomentum += angular;
        q.Kinetic += 0.5 * m * velocity.Dot(velocity);
        // The scales add lengths, not vectors, so they stay large where the sums cancel: momenta
        // of 5 and -5 along one axis give a momentum of 0 but a scale of 10. RelativeDrift needs
        // that to judge a sum near zero.
        q.MomentumScale += momentum.Length();
        q.AngularMomentumScale += angular.Length();
    }
    // Set before the early return, as EnergyNote names this count when the potential is not
    // summed.
    q.MassivePlanets = massive.size();
    if (massive.size() > MaxEnergyBodies) {
        q.EnergySummed = false;
        // Not a number rather than 0, so that a potential nobody summed cannot pass for a measured
        // one. Kinetic energy and the momenta stay valid.
        q.Potential = q.Energy = q.EnergyScale = NAN;
        return q;
    }
    const double exponent = simulation.DistanceExponent;
    for (std::size_t a = 0; a < massive.size(); ++a) {
        const CPlanet& pa = all[massive[a]];
        const CVector3D ra = pa.CurrentPosition();
        // Starting at a + 1 takes each pair once and never a planet with itself.
        for (std::size_t b = a + 1; b < massive.size(); ++b) {
            const CPlanet& pb = all[massive[b]];
            const double r = (pb.CurrentPosition() - ra).Length();
            // Coincident planets exert no force on each other in the engine.
            if (!(r > NEAR_ZERO)) continue;
            // Masses of like sign attract and of unlike sign repel. With G = 1, exponent 2 and
            // distance 4, masses 2 and 3 add -6/4 = -1.5, while 2 and -3 add +1.5. Zero masses
            // were left out above, so the test on >= 0 splits only positive from negative.
            const double sign = (pa.Mass >= 0.0) == (pb.Mass >= 0.0) ? 1.0 : -1.0;
            q.Potential += sign * simulation.G * std::fabs(pa.Mass * pb.Mass) * UnitPotential(r, exponent);
        }
    }
    q.Energy = q.Kinetic + q.Potential;
    // Kinetic and potential energy often nearly cancel; the sum of their sizes does not, and so it
    // can serve as the measure for a total near zero.
    q.EnergyScale = q.Kinetic + std::fabs(q.Potential);
    return q;
}

double RelativeDrift(double start, double end, double scale)
{
    const double change = std::fabs(end - start);
    if (change == 0.0) return 0.0;
    const double size = std::fabs(start);
    if (size > ZeroAgainstScale * scale) return change / size;
    return scale > 0.0 ? change / scale : change;
}

double RelativeDrift(const CVector3D& start, const CVector3D& end, double scale)
{
    // The length of the difference, so a momentum that only turns, keeping its length, also counts
    // as drift.
    const double change = (end - start).Length();
    if (change == 0.0) return 0.0;
    const double size = start.Length();
    if (size > ZeroAgainstScale * scale) return change / size;
    return scale > 0.0 ? change / scale : change;
}

// Takes the baseline everything later is compared with. It does not clear the collision and escape
// lists or their totals, so it belongs once at the beginning of a fresh report.
void CRunReport::Start(const CPlanetArray& planets, const SSimulationSettings& simulation, std::int32_t collisionCount)
{
    m_start = MeasureConserved(planets, simulation);
    m_startPlanets = planets.GetSize();
    m_collisionsAtStart = m_lastCollisions = collisionCount;
    StartPairs(planets, 0);

    const CVector3D centre = Centre(planets);
    m_startSize = 0.0;
    // The starting size is the distance of the farthest planet from the centre. It is 0 for a
    // single planet or when all share one point, and then no escapes are watched.
    for (const CPlanet& p : planets) m_startSize = std::max(m_startSize, (p.CurrentPosition() - centre).Length());
    m_escaped.assign(m_startPlanets, false);
}

// Builds the table anew for the planets as they are now. Pairs hold indices, which mean something
// only under the current numbering, so the names are copied along with them. The count is stored
// even when the table is not kept, because Observe compares against it to notice a change.
void CRunReport::StartPairs(const CPlanetArray& planets, long long step)
{
    m_pairPlanets = planets.GetSize();
    m_pairsFrom = step;
    m_names.clear();
    m_pairs.clear();
    m_pairsFollowed = m_pairPlanets >= 2 && m_pairPlanets <= MaxPairBodies;
    if (!m_pairsFollowed) return;
    for (const CPlanet& p : planets) m_names.push_back(p.Name);
    for (std::size_t i = 0; i < m_pairPlanets; ++i)
        for (std::size_t j = i + 1; j < m_pairPlanets; ++j) m_pairs.push_back({i, j, INFINITY, 0});
    // The infinite start value above gives way to any finite distance, so this first look records
    // the present distance under the present step.
    WatchPairs(planets, step);
}

// Relies on the indices still fitting the array; Observe ensures it by rebuilding the table when
// the count changes. Distances are taken only between steps, so a closer pass within one step is
// not seen.
void CRunReport::WatchPairs(const CPlanetArray& planets, long long step)
{
    const CPlanet* all = planets.GetData();
    for (SPair& pair : m_pairs) {
        const double d = (all[pair.Second].CurrentPosition() - all[pair.First].CurrentPosition()).Length();
        // Strictly less keeps the first step at which the least distance was reached. A distance
        // that is not a number never compares as less, so Closest stays fit for sorting.
        if (d < pair.Closest) {
            pair.Closest = d;
            pair.Step = step;
        }
    }
}

void CRunReport::WatchEscapes(const CPlanetArray& planets, long long step)
{
    if (!(m_startSize > 0.0) || !std::isfinite(m_startSize)) return;
    // The centre is found anew each time, so a system that drifts as a whole does not count as
    // leaving itself.
    const CVector3D centre = Centre(planets);
    const double limit = EscapeFactor * m_startSize;
    std::size_t index = 0;
    if (m_escaped.size() != planets.GetSize()) {
        // A merge renumbered the planets: those outside now were counted
        // already (or are merged from bodies that were).
        m_escaped.assign(planets.GetSize(), false);
        for (const CPlanet& p : planets) m_escaped[index++] = (p.CurrentPosition() - centre).Length() > limit;
        return;
    }
    for (const CPlanet& p : planets) {
        const double d = (p.CurrentPosition() - centre).Length();
        // The flag stays set while the planet count is unchanged, so a planet that swings out,
        // returns and goes out again counts once.
        if (!m_escaped[index] && d > limit) {
            m_escaped[index] = true;
            ++m_escapeTotal;
            // Only the list is capped; the total goes on counting, and PrintText gives the
            // difference as "more".
            if (m_escapes.size() < MaxListed) m_escapes.push_back({index, p.Name, step, d});
        }
        ++index;
    }
}

// To be called once after each step, with the engine's running collision count. Collisions are
// taken from the change in that count, the pair table from the change in the number of planets.
void CRunReport::Observe(const CPlanetArray& planets, long long step, std::int32_t collisionCount)
{
    if (collisionCount != m_lastCollisions) {
        // The count runs on, so the difference is what this step added: from 3 to 5 records 2
        // under one step.
        const std::int32_t added = collisionCount - m_lastCollisions;
        m_collisionTotal += added;
        if (m_collisions.size() < MaxListed) m_collisions.push_back({step, added});
        m_lastCollisions = collisionCount;
    }
    // A merge renumbers the planets: the table starts again with them.
    if (planets.GetSize() != m_pairPlanets) StartPairs(planets, step);
    else if (m_pairsFollowed) WatchPairs(planets, step);
    WatchEscapes(planets, step);
}

// Must run before either print method, as both read the end values and the step count set here.
void CRunReport::Finish(const CPlanetArray& planets, const SSimulationSettings& simulation, long long steps)
{
    m_end = MeasureConserved(planets, simulation);
    m_endPlanets = planets.GetSize();
    m_steps = steps;
}

std::string CRunReport::EnergyNote() const
{
    if (m_start.EnergySummed && m_end.EnergySummed) return "";
    // The larger of the two counts, since merging can bring the number below the limit by the end.
    // Four planets would give 4 * 3 / 2 = 6 pairs.
    const std::size_t n = std::max(m_start.MassivePlanets, m_end.MassivePlanets);
    return "not summed: " + std::to_string(n) + " massive planets make " + std::to_string(n * (n - 1) / 2) +
           " pairs; the potential is summed for up to " + std::to_string(MaxEnergyBodies);
}

std::string CRunReport::PairNote() const
{
    const std::size_t n = m_pairPlanets;
    const std::string since = m_pairsFrom > 0 ? " since step " + std::to_string(m_pairsFrom) : "";
    // Tested before m_pairsFollowed, which is false for fewer than two planets as well; the other
    // way round, a lone planet would be reported as too many to follow.
    if (n < 2) return "fewer than two planets" + since + ": no pairs";
    if (!m_pairsFollowed)
        return "not followed: " + std::to_string(n) + " planets make " + std::to_string(n * (n - 1) / 2) +
               " pairs; the table is kept for up to " + std::to_string(MaxPairBodies) + " planets";
    if (m_pairsFrom > 0)
        return "the planets as they are from step " + std::to_string(m_pairsFrom) + " on, after the last merge";
    return "";
}

// Prints from the stored figures alone and changes nothing, so the planets themselves are no
// longer needed. Long lists are cut for reading; the pairs are complete in PrintJson.
void CRunReport::PrintText(std::ostream& out) const
{
    out << "\nreport after " << m_steps << " steps (momentum and angular momentum weigh each planet by |mass|)\n";
    char line[256];
    std::snprintf(line, sizeof line, "  %-17s %-44s %-44s %s\n", "", "start", "end", "relative drift");
    out << line;
    // Shares the line buffer with the code around it, so each use has to be written out before the
    // next one fills it.
    auto row = [&](const char* name, const std::string& a, const std::string& b, double drift) {
        std::snprintf(line, sizeof line, "  %-17s %-44s %-44s %.3e\n", name, a.c_str(), b.c_str(), drift);
        out << line;
    };
    row("momentum", Triple(m_start.Momentum), Triple(m_end.Momentum),
        RelativeDrift(m_start.Momentum, m_end.Momentum, m_start.MomentumScale));
    row("angular momentum", Triple(m_start.AngularMomentum), Triple(m_end.AngularMomentum),
        RelativeDrift(m_start.AngularMomentum, m_end.AngularMomentum, m_start.AngularMomentumScale));
    if (m_start.EnergySummed && m_end.EnergySummed) {
        row("energy", Format("%.12g", m_start.Energy), Format("%.12g", m_end.Energy),
            RelativeDrift(m_start.Energy, m_end.Energy, m_start.EnergyScale));
        out << "    kinetic " << Format("%.9g", m_start.Kinetic) << " -> " << Format("%.9g", m_end.Kinetic)
            << ", potential " << Format("%.9g", m_start.Potential) << " -> " << Format("%.9g", m_end.Potential)
            << '\n';
    } else {
        out << "  energy            " << EnergyNote() << "; kinetic " << Format("%.9g", m_start.Kinetic) << " -> "
            << Format("%.9g", m_end.Kinetic) << '\n';
    }

    out << "closest approach per pair";
    const std::string note = PairNote();
    // The colon appears only when pairs follow: with a note and no pairs the line ends at the
    // closing bracket.
    out << (note.empty() ? ":" : " (" + note + ")" + (m_pairs.empty() ? "" : ":")) << '\n';
    std::vector<const SPair*> sorted;
    for (const SPair& pair : m_pairs) sorted.push_back(&pair);
    // Sorts pointers, so m_pairs keeps its index order for PrintJson. Being stable, it leaves
    // pairs at equal distance in that order too.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SPair* a, const SPair* b) { return a->Closest < b->Closest; });
    if (sorted.size() > MaxPrintedPairs) sorted.resize(MaxPrintedPairs);
    for (const SPair* pair : sorted) {
        std::snprintf(line, sizeof line, "  %zu %-16s %zu %-16s %14.6g at step %lld\n", pair->First,
                      m_names[pair->First].substr(0, 16).c_str(), pair->Second,
                      m_names[pair->Second].substr(0, 16).c_str(), pair->Closest, pair->Step);
        out << line;
    }
    if (m_pairs.size() > sorted.size())
        out << "  and " << m_pairs.size() - sorted.size() << " more pairs (--json lists them all)\n";

    out << "collisions: " << m_collisionTotal;
    if (m_collisionTotal > 0) {
        out << ", planets " << m_startPlanets << " -> " << m_endPlanets << ", at steps";
        // A step that added more than one collision is marked, as in "120 (x2)".
        for (const SCollision& c : m_collisions) out << ' ' << c.Step << (c.Count > 1 ? " (x" + std::to_string(c.Count) + ")" : "");
        if (m_collisionTotal > static_cast<std::int32_t>(m_collisions.size()) && m_collisions.size() == MaxListed)
            out << " ...";
    }
    out << '\n';

    // The same test that makes WatchEscapes return at once; without it a total of 0 would read as
    // if escapes had been looked for. The negated form also catches a size that is not a number.
    if (!(m_startSize > 0.0) || !std::isfinite(m_startSize)) {
        out << "left the system: not watched (the planets start at one point)\n";
        return;
    }
    out << "left the system (farther than " << Format("%.6g", EscapeFactor * m_startSize)
        << " from the centre of mass, ten times its starting size): " << m_escapeTotal << '\n';
    for (const SEscape& e : m_escapes)
        out << "  " << e.Index << ' ' << e.Name.substr(0, 40) << " at step " << e.Step << " (" << Format("%.6g", e.Distance)
            << ")\n";
    if (m_escapeTotal > m_escapes.size()) out << "  and " << m_escapeTotal - m_escapes.size() << " more\n";
}

// Writes an object to be set inside the one zlm run prints, so it ends without a line break and is
// indented one level deeper.
void CRunReport::PrintJson(std::ostream& out) const
{
    out << "{\n    \"steps\": " << m_steps << ",\n    \"start\": ";
    QuantitiesJson(out, m_start);
    out << ",\n    \"end\": ";
    QuantitiesJson(out, m_end);
    out << ",\n    \"drift\": {\"momentum\": "
        << JsonNumber(RelativeDrift(m_start.Momentum, m_end.Momentum, m_start.MomentumScale))
        << ", \"angular_momentum\": "
        << JsonNumber(RelativeDrift(m_start.AngularMomentum, m_end.AngularMomentum, m_start.AngularMomentumScale))
        << ", \"energy\": " << JsonNumber(RelativeDrift(m_start.Energy, m_end.Energy, m_start.EnergyScale)) << "}";
    const std::string energyNote = EnergyNote();
    // Says why potential, energy and energy drift are null when the potential was not summed;
    // otherwise it is null itself.
    out << ",\n    \"energy_note\": " << (energyNote.empty() ? "null" : JsonQuoted(energyNote));

    out << ",\n    \"pairs\": ";
    // Null means the table was not kept, and the note below tells why. When it was kept, all pairs
    // are listed by index, neither sorted nor cut as in the text.
    if (!m_pairsFollowed) {
        out << "null";
    } else {
        out << "[";
        const char* separator = "\n      ";
        for (const SPair& pair : m_pairs) {
            out << separator << "{\"first\": " << pair.First << ", \"second\": " << pair.Second
                << ", \"closest\": " << JsonNumber(pair.Closest) << ", \"step\": " << pair.Step << "}";
            separator = ",\n      ";
        }
        out << (m_pairs.empty() ? "]" : "\n    ]");
    }
    const std::string note = PairNote();
    out << ",\n    \"pairs_note\": " << (note.empty() ? "null" : JsonQuoted(note));

    out << ",\n    \"collisions\": {\"count\": " << m_collisionTotal << ", \"planets_at_start\": " << m_startPlanets
        << ", \"planets_at_end\": " << m_endPlanets << ", \"steps\": [";
    const char* separator = "";
    for (const SCollision& c : m_collisions) {
        out << separator << "{\"step\": " << c.Step << ", \"count\": " << c.Count << "}";
        separator = ", ";
    }
    out << "]}";

    out << ",\n    \"escape_distance\": "
        << (m_startSize > 0.0 ? JsonNumber(EscapeFactor * m_startSize) : std::string("null"))
        << ",\n    \"escaped_count\": " << m_escapeTotal << ",\n    \"escaped\": [";
    separator = "";
    for (const SEscape& e : m_escapes) {
        out << separator << "{\"index\": " << e.Index << ", \"name\": " << JsonQuoted(e.Name) << ", \"step\": " << e.Step
            << ", \"distance\": " << JsonNumber(e.Distance) << "}";
        separator = ", ";
    }
    // The closing brace lines up with the "report" key; the caller closes the outer object.
    out << "]\n  }";
}
