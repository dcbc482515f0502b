# Adds each listed folder that has a CMakeLists.txt, so a module can grow its own build
# file without touching the one above it.
macro(vexa_optional_subdirs)
  foreach(_vexa_dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_vexa_dir}/CMakeLists.txt)
      add_subdirectory(${_vexa_dir})
    endif()
  endforeach()
endmacro()
