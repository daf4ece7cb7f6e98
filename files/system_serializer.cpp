// The serializer's wiring and the system file writer.
#include "files/system_serializer.h"

#include <string>

#include "files/system_keys.h"
#include "model/system_document.h"

// Only references are bound here and nothing is copied, so all seven parts must outlive the
// serializer, and WriteSystem emits whatever they hold when it is called.
CSystemSerializer::CSystemSerializer(CPlanetArray& planets, CTestParticleSetArray& testParticleSets,
                                     SSimulationSettings& simulationSettings, SDrawingSettings& drawingSettings,
                                     SEnvironmentSettings& environmentSettings, SViewControls& viewControls,
                                     SFunControls& funControls)
    : m_planets(planets),
      m_testParticleSets(testParticleSets),
      m_simulationSettings(simulationSettings),
      m_drawingSettings(drawingSettings),
      m_environmentSettings(environmentSettings),
      m_viewControls(viewControls),
      m_funControls(funControls)
{
}

CSystemSerializer::CSystemSerializer(CSystemDocument& document)
    : CSystemSerializer(document.Planets, document.TestParticleSets, document.SimulationSettings,
                        document.DrawingSettings, document.EnvironmentSettings, document.ViewControls,
                        document.FunControls)
{
}

namespace {

// Header, "\t<key>\t<value>" lines, and the empty line that ends a section.
template <class R>
void WriteSection(std::string& out, const char* header, const R& record, std::span<const SKey<R>> keys)
{
    out += header;
    out += "\r\n";
    for (const SKey<R>& key : keys) {
        // A key that IsWrittenKey rejects gets no line at all, rather than a line with an empty
        // value.
        if (!IsWrittenKey(key.Field)) continue;
        out += '\t';
        out += key.Name;
        out += '\t';
        out += FormatKeyValue(record, key.Field);
        // The CR is spelled out, so the sink must not translate line ends: a text-mode stream on
        // Windows would turn this into CR CR LF.
        out += "\r\n";
    }
    out += "\r\n";
}

// Hands the collected text to the sink. Without the clear, the next flush would write the same
// sections again.
void Flush(std::ostream& sink, std::string& out)
{
    sink.write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
}

}  // namespace

void CSystemSerializer::WriteSystem(std::ostream& sink) const
{
    std::string out;
    WriteSection(out, "Simulation Settings", m_simulationSettings, SimulationSettingsKeys());
    WriteSection(out, "Drawing Settings", m_drawingSettings, DrawingSettingsKeys());
    WriteSection(out, "Environment Settings", m_environmentSettings, EnvironmentSettingsKeys());
    // Planes are stored inside the environment settings but get a section each. Flushing per
    // record keeps the buffer near the size of one record instead of the whole document.
    for (const CSolarPlane& plane : m_environmentSettings.SolarPlanes) {
        WriteSection(out, "Solar Plane", plane, SolarPlaneKeys());
        Flush(sink, out);
    }
    WriteSection(out, "View Controls", m_viewControls, ViewControlsKeys());
    WriteSection(out, "Fun Controls", m_funControls, FunControlsKeys());
    for (const CPlanet& planet : m_planets) {
        WriteSection(out, "Planet", planet, PlanetKeys());
        Flush(sink, out);
    }
    for (const CTestParticleSet& set : m_testParticleSets) {
        WriteSection(out, "Test Particle Set", set, TestParticleSetKeys());
        Flush(sink, out);
    }
    // Needed when there are no planets and no test particle sets, since the view and fun controls
    // are then still in the buffer; otherwise it writes zero bytes.
    Flush(sink, out);
}
