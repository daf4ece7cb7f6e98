// The tests of a program that includes this run in local time of a zone with
// daylight saving time (America/New_York), whatever the machine's zone: the
// saver's calendar, and the zlm that the tests start, which inherits TZ.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

class CLocalZone : public testing::Environment {
public:
    void SetUp() override
    {
        setenv("TZ", "America/New_York", 1);
        tzset();
    }
};

inline const auto* const g_LocalZone = testing::AddGlobalTestEnvironment(new CLocalZone);
