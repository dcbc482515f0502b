/*
 * Compiles a named resource's vertex and fragment shader texts in the current GL context, links
 * them with fixed attribute slots and reads the uniform locations. Any failure frees what was made
 * and answers a program of 0. Deletion frees the program and resets all fields to their defaults.
 */
#include "engine/surface/shader_program.h"

#include <GLES2/gl2.h>

#include "engine/surface/shader_resources.h"

namespace {

// A null text or a failed compile answers 0; a shader that failed to compile is deleted first.
GLuint Compile(GLenum kind, const char* source) {
    if (source == nullptr) {
        return 0;
    }
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

ShaderProgram shader_program_load(const char* name) {
    ShaderProgram result;
    const GLuint vertex = Compile(GL_VERTEX_SHADER, shader_resource(name, "vsh"));
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, shader_resource(name, "fsh"));
    // glDeleteShader ignores 0, so whichever shader did compile is freed here.
    if (vertex == 0 || fragment == 0) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return result;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // These bindings only take effect at the link that follows.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "in_texCoord");
    glLinkProgram(program);
    // Attached shaders are only flagged for deletion here; GL frees them together with the
    // program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return result;
    }
    result.program = program;
    result.color = glGetUniformLocation(program, "color");
    result.y_texture = glGetUniformLocation(program, "y_texture");
    result.u_texture = glGetUniformLocation(program, "u_texture");
    result.v_texture = glGetUniformLocation(program, "v_texture");
    return result;
}

void shader_program_delete(ShaderProgram* program) {
    if (program->program != 0) {
        glDeleteProgram(program->program);
    }
    *program = ShaderProgram{};
}
