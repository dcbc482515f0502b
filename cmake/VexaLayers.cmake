# Layering made real: each layer compiles against an include root of its own that holds
# links to the layers it may use, and nothing else. An include of a higher layer does not
# resolve, so the build fails instead of a review.
#
#   platform : platform interfaces and their Qt-free forms
#   engine   : + engine
#   store    : platform, store (settings and the local database)
#   data     : + data (portal requests and records)
#   core     : + engine, resolve, downloads, social (side by side)
#   app      : + app (the application controller, Qt-free)
#   ui       : + ui (Qt comes in only through linking Qt targets)
#   tools    : everything below ui
#   tests    : everything, plus tests/support

set(_vexa_layer_platform platform)
set(_vexa_layer_engine platform engine)
set(_vexa_layer_store platform store)
set(_vexa_layer_data platform store data)
set(_vexa_layer_core platform store data engine resolve downloads social)
set(_vexa_layer_app platform store data engine resolve downloads social app)
set(_vexa_layer_ui platform store data engine resolve downloads social app ui)
set(_vexa_layer_tools platform store data engine resolve downloads social app tools)
set(_vexa_layer_tests platform store data engine resolve downloads social app ui tools tests)
set(_vexa_layers platform engine store data core app ui tools tests)

foreach(_layer ${_vexa_layers})
  set(_root ${CMAKE_BINARY_DIR}/layers/${_layer})
  file(MAKE_DIRECTORY ${_root})
  foreach(_dir ${_vexa_layer_${_layer}})
    if(NOT EXISTS ${_root}/${_dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${_dir} ${_root}/${_dir} SYMBOLIC)
    endif()
  endforeach()
endforeach()

# vexa_layer(<target> <layer>), the layer one of the names above.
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
