// A document with its engine, and helpers to put planets into it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/simulation_engine.h"
#include "model/system_document.h"

// Owns a document and an engine built over its settings, planets and test particle sets, so a test
// can change the document and then call the engine. Document must be declared before Engine, since
// members are initialised in that order. AddPlanet returns the element in the document's array, so
// writing through it changes what the engine simulates.
struct SEngineFixture {
    CSystemDocument Document;
    CSimulationEngine Engine{Document.SimulationSettings, Document.DrawingSettings, Document.Planets,
                             Document.TestParticleSets};

    CPlanet& AddPlanet(double mass, const CVector3D& position, const CVector3D& velocity = {}, double radius = 0.0)
    {
        CPlanet planet;
        planet.Mass = mass;
        planet.SetPosition(position);
        planet.Velocity = velocity;
        planet.Radius = radius;
        Document.Planets.Add(planet);
        return Document.Planets.GetLast();
    }

    CPlanet& Planet(std::size_t i) { return Document.Planets[i]; }
};

inline void ExpectNear(const CVector3D& actual, const CVector3D& expected, double tolerance,
                       const std::string& what = "")
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
