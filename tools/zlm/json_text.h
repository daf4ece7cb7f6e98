// JSON text for the commands that print it: numbers that read back to the
// same doubles, strings that are always valid JSON.
#pragma once

#include <string>

#include "model/vector3d.h"

// The shortest text that reads back to the same double; "null" when the
// value is not finite.
std::string JsonNumber(double value);

// A JSON string: valid UTF-8 passes through; any other byte is taken as
// Latin-1 and escaped.
std::string JsonQuoted(const std::string& text);

// [x,y,z]
std::string JsonVector(const CVector3D& v);
