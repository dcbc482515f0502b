# vexa_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [FIXTURES ...] [TIMEOUT s])
#
# One GoogleTest executable; its cases are discovered when the tests run (not at build time,
# so a sanitizer build does not run them twice). LABELS lets `ctest -L engine` pick the
# engine's tests for the ThreadSanitizer build; FIXTURES names CTest fixtures such as
# `media` (generated clips) that must exist first.
find_package(GTest REQUIRED)
include(GoogleTest)

function(vexa_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(VEXA_SANITIZE MATCHES "thread")
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tsan_suppressions.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  vexa_layer(${name} tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(_props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND _props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    list(APPEND _props FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${_props})
endfunction()
