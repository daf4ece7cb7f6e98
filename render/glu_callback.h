// The calling convention of functions that GLU calls back (its NURBS
// tessellator's callbacks): GLU's own entry-point convention, which is
// __stdcall in 32-bit Windows builds and nothing elsewhere. Include after
// <GL/glu.h>.
#pragma once

#if defined(GLAPIENTRY)
#define ZELMORA_GLU_CALLBACK GLAPIENTRY
#elif defined(APIENTRY)
#define ZELMORA_GLU_CALLBACK APIENTRY
#else
#define ZELMORA_GLU_CALLBACK
#endif

// The function type gluNurbsCallback takes, cast from a callback's own.
using GluCallback = void(ZELMORA_GLU_CALLBACK*)();
