#pragma once
// The GLES 3.0 entry points; included only by the renderer's own sources.
#include <GLES3/gl3.h>
