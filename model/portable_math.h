// The mathematical functions the model, the engine and the renderer use, from one
// implementation on every platform (musl's, built from third_party/musl_math)
// instead of the C library's, whose last digits differ between glibc,
// mingw-w64 and the WebAssembly C library. std::sqrt needs no replacement:
// it is correctly rounded everywhere.
#pragma once

extern "C" {
double zelmora_pow(double x, double y);
double zelmora_sin(double x);
double zelmora_cos(double x);
double zelmora_acos(double x);
double zelmora_exp(double x);
}

inline double PortablePow(double x, double y) { return zelmora_pow(x, y); }
inline double PortableSin(double x) { return zelmora_sin(x); }
inline double PortableCos(double x) { return zelmora_cos(x); }
inline double PortableAcos(double x) { return zelmora_acos(x); }
inline double PortableExp(double x) { return zelmora_exp(x); }
