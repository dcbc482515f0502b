# vexa_fuzz_target(<name> SOURCES ... [LIBS ...])
#
# With VEXA_FUZZ (clang) the target is a libFuzzer binary: `./vexa fuzz <name>`. Otherwise
# the same entry point is linked with a small main that replays every saved input under
# fuzz/corpus/<name>/, and that replay is an ordinary test.
if(NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
endif()

function(vexa_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  if(VEXA_FUZZ)
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    add_test(NAME fuzz_replay.${name} COMMAND ${target} ${corpus})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS "fuzz" TIMEOUT 300)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  add_dependencies(fuzz_targets ${target})
  vexa_layer(${target} tests)
endfunction()
