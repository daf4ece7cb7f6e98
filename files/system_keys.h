// The keys of a system file, one table per section kind: for each key its
// name, its value form and the record member it reads and writes. The reader
// and the writer both work from these tables, so a key is declared once; the
// order of a table is the order in which the writer writes its keys.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "files/value_forms.h"
#include "model/planet_array.h"
#include "model/settings.h"
#include "model/solar_plane.h"

// A real field whose setter keeps something else current.
template <class R>
struct SRealSetter {
    double R::*Member;
    void (R::*Set)(double);
};

// A boolean field whose setter does more than store the flag.
template <class R>
struct SBooleanSetter {
    bool R::*Member;
    void (R::*Set)(bool);
};

// A vector read through a setter and written from a getter.
template <class R>
struct SVectorAccess {
    CVector3D (R::*Get)() const;
    void (R::*Set)(const CVector3D&);
};

// A key that is accepted and ignored, and never written.
struct SIgnoredKey {};

// The member behind a key; its type decides the value form:
// integer, boolean, real, single-precision real, vector, colour, quoted name.
template <class R>
using SKeyField = std::variant<std::int32_t R::*, bool R::*, double R::*, float R::*, CVector3D R::*,
                               SMaterial R::*, std::string R::*, SRealSetter<R>, SBooleanSetter<R>,
                               SVectorAccess<R>, SIgnoredKey>;

template <class R>
struct SKey {
    const char* Name;
    SKeyField<R> Field;
};

std::span<const SKey<SSimulationSettings>> SimulationSettingsKeys();
std::span<const SKey<SDrawingSettings>> DrawingSettingsKeys();
std::span<const SKey<SEnvironmentSettings>> EnvironmentSettingsKeys();
std::span<const SKey<SViewControls>> ViewControlsKeys();
std::span<const SKey<SFunControls>> FunControlsKeys();
std::span<const SKey<CSolarPlane>> SolarPlaneKeys();
std::span<const SKey<CPlanet>> PlanetKeys();
std::span<const SKey<CTestParticleSet>> TestParticleSetKeys();

// The key of that name in a table, or nullptr.
template <class R>
const SKey<R>* FindKey(std::span<const SKey<R>> keys, std::string_view name)
{
    for (const SKey<R>& key : keys)
        if (name == key.Name) return &key;
    return nullptr;
}

namespace key_detail {
template <class... F>
struct SOverload : F... {
    using F::operator()...;
};
template <class... F>
SOverload(F...) -> SOverload<F...>;
}  // namespace key_detail

// The name of a key's value form, for messages.
template <class R>
const char* ValueFormName(const SKeyField<R>& field)
{
    using key_detail::SOverload;
    return std::visit(SOverload{
        [](std::int32_t R::*) { return "an integer"; },
        [](bool R::*) { return "a boolean (1 or 0)"; },
        [](double R::*) { return "a real"; },
        [](float R::*) { return "a real"; },
        [](CVector3D R::*) { return "a vector x,y,z"; },
        [](SMaterial R::*) { return "a colour r,g,b (0 to 255)"; },
        [](std::string R::*) { return "a name in double quotes"; },
        [](const SRealSetter<R>&) { return "a real"; },
        [](const SBooleanSetter<R>&) { return "a boolean (1 or 0)"; },
        [](const SVectorAccess<R>&) { return "a vector x,y,z"; },
        [](const SIgnoredKey&) { return "anything"; },
    }, field);
}

// Reads a key line's value into the record. `value` is the line's second
// field; a quoted name is taken from the whole `line` instead.
template <class R>
EValueRead StoreKeyValue(R& record, const SKeyField<R>& field, std::string_view value, std::string_view line)
{
    using key_detail::SOverload;
    return std::visit(SOverload{
        [&](std::int32_t R::*m) { return ReadInteger(value, record.*m); },
        [&](bool R::*m) { return ReadBoolean(value, record.*m); },
        [&](double R::*m) { return ReadReal(value, record.*m); },
        [&](float R::*m) { return ReadSingle(value, record.*m); },
        [&](CVector3D R::*m) { return ReadVector(value, record.*m); },
        [&](SMaterial R::*m) { return ReadColour(value, record.*m); },
        [&](std::string R::*m) { return ReadQuotedName(line, record.*m); },
        [&](const SRealSetter<R>& s) {
            double v = 0.0;
            const EValueRead outcome = ReadReal(value, v);
            (record.*s.Set)(v);
            return outcome;
        },
        [&](const SBooleanSetter<R>& s) {
            bool v = false;
            const EValueRead outcome = ReadBoolean(value, v);
            (record.*s.Set)(v);
            return outcome;
        },
        [&](const SVectorAccess<R>& s) {
            CVector3D v;
            const EValueRead outcome = ReadVector(value, v);
            (record.*s.Set)(v);
            return outcome;
        },
        [&](const SIgnoredKey&) { return EValueRead::Ok; },
    }, field);
}

// Whether the writer writes this key.
template <class R>
bool IsWrittenKey(const SKeyField<R>& field)
{
    return !std::holds_alternative<SIgnoredKey>(field);
}

// The value as the writer writes it (a name with its double quotes).
template <class R>
std::string FormatKeyValue(const R& record, const SKeyField<R>& field)
{
    using key_detail::SOverload;
    return std::visit(SOverload{
        [&](std::int32_t R::*m) { return FormatInteger(record.*m); },
        [&](bool R::*m) { return FormatBoolean(record.*m); },
        [&](double R::*m) { return FormatReal(record.*m); },
        [&](float R::*m) { return FormatReal(static_cast<double>(record.*m)); },
        [&](CVector3D R::*m) { return FormatVector(record.*m); },
        [&](SMaterial R::*m) { return FormatColour(record.*m); },
        [&](std::string R::*m) {
            // A line feed would split the line; the reader never produces one.
            std::string name = record.*m;
            for (char& c : name)
                if (c == '\n') c = ' ';
            return '"' + name + '"';
        },
        [&](const SRealSetter<R>& s) { return FormatReal(record.*s.Member); },
        [&](const SBooleanSetter<R>& s) { return FormatBoolean(record.*s.Member); },
        [&](const SVectorAccess<R>& s) { return FormatVector((record.*s.Get)()); },
        [&](const SIgnoredKey&) { return std::string(); },
    }, field);
}

// Whether two records hold the same value for the key.
template <class R>
bool SameKeyValue(const R& a, const R& b, const SKeyField<R>& field)
{
    using key_detail::SOverload;
    return std::visit(SOverload{
        [&](const SRealSetter<R>& s) { return a.*s.Member == b.*s.Member; },
        [&](const SBooleanSetter<R>& s) { return a.*s.Member == b.*s.Member; },
        [&](const SVectorAccess<R>& s) { return (a.*s.Get)() == (b.*s.Get)(); },
        [&](const SIgnoredKey&) { return true; },
        [&](auto m) { return a.*m == b.*m; },
    }, field);
}
