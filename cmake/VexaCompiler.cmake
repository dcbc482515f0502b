# Warnings and sanitizers for every target of the project.

add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
else()
  add_compile_options(-Wshadow-uncaptured-local)
endif()
if(VEXA_WERROR)
  add_compile_options(-Werror)
endif()

if(VEXA_SANITIZE)
  # Line tables are enough for the sanitizers' reports and keep the builds quicker.
  add_compile_options(-fsanitize=${VEXA_SANITIZE} -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=${VEXA_SANITIZE})
  if(VEXA_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# In the fuzz build every library carries coverage instrumentation (without libFuzzer's
# main), so the fuzzer sees the paths inside the parsers, not only in the entry points.
if(VEXA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
