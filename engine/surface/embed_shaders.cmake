# Writes OUTPUT: a C++ source holding every shader file in SHADER_DIR as a resource.
file(GLOB _shaders RELATIVE ${SHADER_DIR} ${SHADER_DIR}/*.vsh ${SHADER_DIR}/*.fsh)
list(SORT _shaders)
set(_entries "")
foreach(_file ${_shaders})
  file(READ ${SHADER_DIR}/${_file} _text)
  string(REGEX REPLACE "\\.(vsh|fsh)$" "" _name ${_file})
  string(REGEX MATCH "(vsh|fsh)$" _type ${_file})
  string(APPEND _entries "    {\"${_name}\", \"${_type}\", R\"glsl(${_text})glsl\"},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from engine/surface/shaders by embed_shaders.cmake.\n"
"#include \"engine/surface/shader_resources.h\"\n\n"
"#include <cstring>\n\n"
"namespace {\n\n"
"struct Resource {\n    const char* name;\n    const char* type;\n    const char* text;\n};\n\n"
"const Resource kResources[] = {\n${_entries}};\n\n"
"}  // namespace\n\n"
"const char* shader_resource(const char* name, const char* type) {\n"
"    for (const Resource& resource : kResources) {\n"
"        if (std::strcmp(resource.name, name) == 0 && std::strcmp(resource.type, type) == 0) {\n"
"            return resource.text;\n"
"        }\n"
"    }\n"
"    return nullptr;\n"
"}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
