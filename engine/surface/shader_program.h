// Builds the surface's shader program from the embedded resources.
#pragma once

struct ShaderProgram {
    unsigned program = 0;  // 0 when loading failed
    int color = -1;
    int y_texture = -1;
    int u_texture = -1;
    int v_texture = -1;
};

// Compiles and links `name` ("YUVPlanarShader" or "RGBShader") in the current context, with
// "position" bound to attribute 0 and "in_texCoord" to 1.
ShaderProgram shader_program_load(const char* name);
void shader_program_delete(ShaderProgram* program);
