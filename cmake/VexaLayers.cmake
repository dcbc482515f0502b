# Layering made real: each layer compiles against an include root of its own that holds
# links to the layers it may use, and nothing else. An include of a higher layer does not
# resolve, so the build fails instead of a review.
#
#   engine : engine, platform interfaces
#   core   : + data, app (store), downloads, social
#   app    : + ui   (Qt comes in only through linking Qt targets)
#   tools  : everything below ui
#   tests  : everything, plus tests/support

set(_vexa_layer_engine engine platform)
set(_vexa_layer_core engine platform data app downloads social)
set(_vexa_layer_app engine platform data app downloads social ui)
set(_vexa_layer_tools engine platform data app downloads social tools)
set(_vexa_layer_tests engine platform data app downloads social ui tools tests)

foreach(_layer engine core app tools tests)
  set(_root ${CMAKE_BINARY_DIR}/layers/${_layer})
  file(MAKE_DIRECTORY ${_root})
  foreach(_dir ${_vexa_layer_${_layer}})
    if(NOT EXISTS ${_root}/${_dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${_dir} ${_root}/${_dir} SYMBOLIC)
    endif()
  endforeach()
endforeach()

# vexa_layer(<target> <engine|core|app|tools|tests>)
function(vexa_layer target layer)
  if(NOT DEFINED _vexa_layer_${layer})
    message(FATAL_ERROR "unknown layer '${layer}' for ${target}")
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${CMAKE_BINARY_DIR}/layers/${layer})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/layers/${layer})
  endif()
endfunction()
