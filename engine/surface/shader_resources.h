// The shader files that ship inside the engine ("YUVPlanarShader", "RGBShader"), each a
// vertex ("vsh") and a fragment ("fsh") shader in GLSL ES 1.00.
#pragma once

// The file's text, or null when there is no such resource.
const char* shader_resource(const char* name, const char* type);
