#pragma once
// The GL entry points: GLEW on desktops, the system's GLES 3 headers on Android. Only the
// GL backend (vantor_render_gl) includes this; nothing device-free touches GL.
#if defined(__ANDROID__)
#include <GLES3/gl3.h>
#else
#include <GL/glew.h>
#endif
