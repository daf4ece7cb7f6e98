// The key tables of the system file sections, in the writer's order.
#include "files/system_keys.h"

#include <array>

namespace {

using SS = SSimulationSettings;
// Ties the key names of a system file to the members that hold their values, one constant table
// per record type. The functions at the end hand the tables out as spans, which FindKey searches
// by name. The type of a member pointer selects the SKeyField alternative and so the value form:
// turning an integer member into a double also changes how its key is read and written.
const std::array<SKey<SS>, 10> SimulationTable{{
    {"MaxSimulationSteps", &SS::MaxSimulationSteps},
    {"G", &SS::G},
    {"DistanceExponent", &SS::DistanceExponent},
    {"Timestep", &SS::Timestep},
    {"AnimationSpeed", &SS::AnimationSpeed},
    {"CollisionType", &SS::CollisionType},
    {"CollisionsUseTrueRadii", &SS::CollisionsUseTrueRadii},
    {"TestParticlesXRange", &SS::TestParticlesXRange},
    {"TestParticlesYRange", &SS::TestParticlesYRange},
    {"TestParticlesZRange", &SS::TestParticlesZRange},
}};

using SD = SDrawingSettings;
// The array size must equal the number of rows. A row too many does not compile, but a row too few
// leaves a last entry with a null Name, which FindKey would compare as a string. The two scale
// keys are read through their setters, because a plain store would skip what the setter keeps
// current; they are written straight from the member.
const std::array<SKey<SD>, 20> DrawingTable{{
    {"SolarSystemScale", SRealSetter<SD>{&SD::SolarSystemScale, &SD::SetSolarSystemScale}},
    {"SolarSystemUserFactor", SRealSetter<SD>{&SD::SolarSystemUserFactor, &SD::SetSolarSystemUserFactor}},
    {"RadiiScaling", &SD::RadiiScaling},
    {"RadiiScalingFactor", &SD::RadiiScalingFactor},
    {"VelocityScaling", &SD::VelocityScaling},
    {"VelocityScalingFactor", &SD::VelocityScalingFactor},
    {"AccelerationScaling", &SD::AccelerationScaling},
    {"AccelerationScalingFactor", &SD::AccelerationScalingFactor},
    {"VectorsDisplayVelocity", &SD::VectorsDisplayVelocity},
    {"VectorsDisplayAcceleration", &SD::VectorsDisplayAcceleration},
    {"UseStandardVectorColors", &SD::UseStandardVectorColors},
    {"SelectedPlanet", &SD::SelectedPlanet},
    {"WireframeMode", &SD::WireframeMode},
    {"TrailType", &SD::TrailType},
    {"TrailStationary", &SD::TrailStationary},
    {"TrailLength", &SD::TrailLength},
    {"TrailSize", &SD::TrailSize},
    {"TrailFade", &SD::TrailFade},
    {"TrailNumPointsToSkip", &SD::TrailNumPointsToSkip},
    {"LightingAmbient", &SD::LightingAmbient},
}};

using SE = SEnvironmentSettings;
// The solar planes also belong to the environment settings but have no key here: each plane is a
// section of its own, read with SolarPlaneTable.
const std::array<SKey<SE>, 7> EnvironmentTable{{
    {"ReverseBackground", &SE::ReverseBackground},
    {"AxesDisplay", &SE::AxesDisplay},
    {"AxesLabelsDisplay", &SE::AxesLabelsDisplay},
    {"StarsDisplay", &SE::StarsDisplay},
    {"StarsNumber", &SE::StarsNumber},
    {"StarDistribution", &SE::StarDistribution},
    {"FieldVisualizationType", &SE::FieldVisualizationType},
}};

using SV = SViewControls;
const std::array<SKey<SV>, 6> ViewTable{{
    {"LookAtOption", &SV::LookAtOption},
    {"LookFromOption", &SV::LookFromOption},
    {"LookAtPlanet", &SV::LookAtPlanet},
    {"LookFromPlanet", &SV::LookFromPlanet},
    {"ViewPosition", &SV::ViewPosition},
    {"RotatedReferenceFrame", &SV::RotatedReferenceFrame},
}};

// The reader searches this table last of the five settings tables, whatever settings header stands
// above the key. A name must therefore be unique across all five, or the later table never
// receives its value.
const std::array<SKey<SFunControls>, 1> FunTable{{
    {"FieldOfView", &SFunControls::FieldOfView},
}};

using SP = CSolarPlane;
// Looked up only inside a Solar Plane section, so a short name such as Size needs to be unique
// only within this table. Names match whole and with case, so Size and TrailSize do not meet.
const std::array<SKey<SP>, 11> SolarPlaneTable{{
    {"Normal", &SP::Normal},
    {"Display", &SP::Display},
    {"Size", &SP::Size},
    {"Resolution", &SP::Resolution},
    {"Warp", &SP::Warp},
    {"WarpOutOfPlane", &SP::WarpOutOfPlane},
    {"Spline", &SP::Spline},
    {"Disk", &SP::Disk},
    {"WarpScaling", &SP::WarpScaling},
    {"WarpScalingFactor", &SP::WarpScalingFactor},
    {"WarpLocalization", &SP::WarpLocalization},
}};

// Position goes through SetPosition and is written from CurrentPosition;
// DrawTrail goes through SetDrawTrail (the position rule of a planet).
using CP = CPlanet;
// In a Planet section the reader's name rule claims Name lines before any key lookup, so the Name
// row serves the other users of the table. Type has no member behind it: its value is accepted,
// whatever it is, and dropped.
const std::array<SKey<CP>, 15> PlanetTable{{
    {"Name", &CP::Name},
    {"Radius", &CP::Radius},
    {"Mass", &CP::Mass},
    {"Charge", &CP::Charge},
    {"Position", SVectorAccess<CP>{&CP::CurrentPosition, &CP::SetPosition}},
    {"Velocity", &CP::Velocity},
    {"Locked", &CP::Locked},
    {"DrawAsPoint", &CP::DrawAsPoint},
    {"SphereResolution", &CP::SphereResolution},
    {"DrawTrail", SBooleanSetter<CP>{&CP::DrawTrail, &CP::SetDrawTrail}},
    {"HasRings", &CP::HasRings},
    {"Orientation", &CP::Orientation},
    {"Color", &CP::Color},
    {"LightSource", &CP::LightSource},
    {"Type", SIgnoredKey{}},
}};

using CT = CTestParticleSet;
// The ranges are the only keys of a set; its particles have none, so a section cannot list them.
const std::array<SKey<CT>, 3> TestParticleSetTable{{
    {"XRange", &CT::XRange},
    {"YRange", &CT::YRange},
    {"ZRange", &CT::ZRange},
}};

}  // namespace

// The spans view arrays that live as long as the program, so a span, or a key pointer found in it,
// can be kept.
std::span<const SKey<SSimulationSettings>> SimulationSettingsKeys() { return SimulationTable; }
std::span<const SKey<SDrawingSettings>> DrawingSettingsKeys() { return DrawingTable; }
std::span<const SKey<SEnvironmentSettings>> EnvironmentSettingsKeys() { return EnvironmentTable; }
std::span<const SKey<SViewControls>> ViewControlsKeys() { return ViewTable; }
std::span<const SKey<SFunControls>> FunControlsKeys() { return FunTable; }
std::span<const SKey<CSolarPlane>> SolarPlaneKeys() { return SolarPlaneTable; }
std::span<const SKey<CPlanet>> PlanetKeys() { return PlanetTable; }
std::span<const SKey<CTestParticleSet>> TestParticleSetKeys() { return TestParticleSetTable; }
